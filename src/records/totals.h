#pragma once
// The totals a document sub-tab shows on "Calcular Imposto": two amounts of
// every row of its view, added in ten-thousandths (money with four
// decimals, never a running double) and shown cut to cents.
#include <cstdint>
#include <string>

namespace zim {

class Cursor;

struct TotaisDocumentos {
    std::int64_t base10k = 0;  // sums in ten-thousandths of a real
    std::int64_t iss10k = 0;
    double base() const;  // cut to cents (TruncaValor)
    double iss() const;
};

// An amount as money with four decimals: the nearest ten-thousandth.
std::int64_t DezMilesimos(double valor);

// Adds `campoBase` and `campoIss` (stored or calculated) of every row of the
// view, as the grid shows them, without moving the view's current row.
TotaisDocumentos SomaDaVisao(Cursor& visao, const std::string& campoBase, const std::string& campoIss);

// The invoice sub-tab's totals: VL_BASE_NF and VL_ISS_NF of the chosen service.
TotaisDocumentos TotaisNF(Cursor& tblNF_emitida);

}  // namespace zim
