#pragma once
// The totals a document sub-tab shows on "Calcular Imposto": two amounts of
// every row of its view, each to ten-thousandths (ties to even), added
// exactly as Currency (never a running double) and shown cut to cents.
#include "base/currency.h"

namespace zim {

class Prompter;
class Tdtm;
struct BaseEIssNF;

// Shown cut to cents (Rounding::TowardZero, TruncaValor's rule).
struct TotaisDocumentos {
    Currency base, iss;  // the rows' amounts added
    void soma(const BaseEIssNF& documento);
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
