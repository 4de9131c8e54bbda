#include "records/totals.h"

#include <cmath>

#include "base/globals.h"
#include "records/nf_emitida_scan.h"

namespace zim {

// Halves go to the even ten-thousandth (the rounding of the floating-point
// environment, which the program never changes).
std::int64_t DezMilesimos(double valor) { return std::llrint(valor * 10000); }

void TotaisDocumentos::soma(const BaseEIssNF& documento) {
    base10k += DezMilesimos(documento.base);
    iss10k += DezMilesimos(documento.iss);
}

double TotaisDocumentos::base() const { return TruncaValor(double(base10k) / 10000); }
double TotaisDocumentos::iss() const { return TruncaValor(double(iss10k) / 10000); }

TotaisDocumentos TotaisNF(Tdtm& dtm) {
    TotaisDocumentos t;
    PercorreNotas(dtm, [&t](const NotaCalculada& n) { t.soma(n.imposto); });
    return t;
}

}  // namespace zim
