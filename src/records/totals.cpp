#include "records/totals.h"

#include "base/currency.h"
#include "base/globals.h"
#include "base/prompter.h"
#include "records/documento_rules.h"
#include "records/ingresso_rules.h"
#include "records/nf_emitida_scan.h"
#include "store/dtm.h"

namespace zim {

// Halves go to the even ten-thousandth (the rounding of the floating-point
// environment, which the program never changes).
std::int64_t DezMilesimos(double valor) { return Currency::fromDouble(valor).tenThousandths(); }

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

TotaisDocumentos TotaisIngressos(Tdtm& dtm) {
    TotaisDocumentos t;
    Cursor& ing = dtm.tblIngressoConsumido;
    if (!ing.active()) return t;
    const EntradasServicoNF mes = LeEntradasServicoNF(dtm);
    const auto preco = size_t(ing.handle("VL_ING")), qt = size_t(ing.handle("QT_ING")),
               aliquota = size_t(ing.handle("PC_ISS_ING"));
    ing.forEachStoredRow([&](const std::vector<Value>& r) {
        if (auto i = ImpostoDoIngresso(r[preco], r[qt], r[aliquota], mes)) t.soma(BaseEIssNF{i->base.value_or(0), i->iss});
    });
    return t;
}

TotaisDocumentos TotaisDocumentosRecebidos(Tdtm& dtm) {
    TotaisDocumentos t;
    Cursor& doc = dtm.tblDocumento_recebido;
    if (!doc.active()) return t;
    // The retained ISS is calculated, not stored: the rows carry what it is
    // calculated from.
    const auto aliquota = size_t(doc.handle("PC_ISS_RET")), valor = size_t(doc.handle("VL_DOC")),
               base = size_t(doc.handle("VL_BASE_DOC"));
    doc.forEachStoredRow([&](const std::vector<Value>& r) {
        const auto retido = IssRetidoCalculado(r[aliquota], r[valor], r[base]);
        if (retido && *retido > 0) t.soma(BaseEIssNF{r[base].asDouble(), *retido});
    });
    return t;
}

void AvisaCalculoDocumentosRecebidos(Prompter& prompter) {
    prompter.information(
        "Quando houver serviço tomado de prestador optante pelo Simples Nacional, desconsidere o cálculo do imposto "
        "realizado automaticamente pelo sistema.",
        "Optante pelo simples");
}

}  // namespace zim
