#include "records/totals.h"

#include <cmath>

#include "base/globals.h"
#include "store/cursor.h"

namespace zim {

std::int64_t DezMilesimos(double valor) { return std::llround(valor * 10000); }

double TotaisDocumentos::base() const { return TruncaValor(double(base10k) / 10000); }
double TotaisDocumentos::iss() const { return TruncaValor(double(iss10k) / 10000); }

TotaisDocumentos SomaDaVisao(Cursor& visao, const std::string& campoBase, const std::string& campoIss) {
    TotaisDocumentos t;
    if (!visao.active()) return t;
    const auto base = size_t(visao.handle(campoBase)), iss = size_t(visao.handle(campoIss));
    const int linhas = visao.viewRowCount();
    for (int r = 0; r < linhas; ++r) {
        const std::vector<Value> linha = visao.rowValues(visao.viewRowid(r));
        if (base < linha.size()) t.base10k += DezMilesimos(linha[base].asDouble());
        if (iss < linha.size()) t.iss10k += DezMilesimos(linha[iss].asDouble());
    }
    return t;
}

TotaisDocumentos TotaisNF(Cursor& tblNF_emitida) { return SomaDaVisao(tblNF_emitida, "VL_BASE_NF", "VL_ISS_NF"); }

}  // namespace zim
