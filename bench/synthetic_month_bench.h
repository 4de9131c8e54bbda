#pragma once
// What the benchmarks that work on a whole month share: a synthetic month in
// a data folder of its own, made once per size and kept for every
// repetition that asks for it.
#include <map>
#include <memory>
#include <stdexcept>

#include "base/date.h"
#include "store/dtm.h"
#include "support/fixture.h"
#include "support/synthetic_month.h"

namespace zimbench {

// A synthetic month of `notas` invoices, a tenth as many ticket batches and
// documents, in the store of `w`.
struct MesDeBancada {
    zim::test::ZimWorld w;
    zim::test::MesSintetico mes;
    explicit MesDeBancada(int notas) {
        if (!w.updateReference()) throw std::runtime_error("reference tables");
        mes.notas = notas;
        mes.ingressos = mes.documentos = notas / 10;
        zim::test::GeraMesSintetico(w.dtm->DBZIM, mes);
    }
    zim::Date month() const { return *zim::Date::fromMonthText(mes.mes); }
};

// One `Mundo` per size, made on first use and kept until the program ends.
template <class Mundo>
Mundo& porTamanho(int notas) {
    static std::map<int, std::unique_ptr<Mundo>> mundos;
    auto& m = mundos[notas];
    if (!m) m = std::make_unique<Mundo>(notas);
    return *m;
}

}  // namespace zimbench
