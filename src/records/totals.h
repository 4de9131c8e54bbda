#pragma once
// The totals a document sub-tab shows on "Calcular Imposto": two amounts of
// every row of its view, added in ten-thousandths (money with four
// decimals, never a running double) and shown cut to cents.
#include <cstdint>

namespace zim {

class Prompter;
class Tdtm;
struct BaseEIssNF;

// An amount as money with four decimals: the nearest ten-thousandth.
std::int64_t DezMilesimos(double valor);

struct TotaisDocumentos {
    std::int64_t base10k = 0;  // sums in ten-thousandths of a real
    std::int64_t iss10k = 0;
    void soma(const BaseEIssNF& documento);
    double base() const;  // cut to cents (TruncaValor)
    double iss() const;
};

// The invoice sub-tab's totals: VL_BASE_NF and VL_ISS_NF of every stored
// invoice of the service the main module's invoice view follows.
TotaisDocumentos TotaisNF(Tdtm& dtm);

// The tickets sub-tab's totals: VL_BASE_ING and VL_ISS_ING of every stored
// consumed ticket of the service the consumed-ticket view follows.
TotaisDocumentos TotaisIngressos(Tdtm& dtm);

// The documents sub-tab's totals: VL_BASE_DOC and VL_ISS_RET of the month's
// stored documents whose retained ISS is above 0.
TotaisDocumentos TotaisDocumentosRecebidos(Tdtm& dtm);

// What "Calcular Imposto" of the documents sub-tab tells before it adds
// them: the retained ISS of a provider under the Simples Nacional is not
// what the system calculates.
void AvisaCalculoDocumentosRecebidos(Prompter& prompter);

}  // namespace zim
