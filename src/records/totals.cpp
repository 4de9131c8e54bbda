#include "records/totals.h"

#include <string>
#include <vector>

#include "base/currency.h"
#include "base/prompter.h"
#include "records/deducao_rules.h"
#include "records/documento_rules.h"
#include "records/ingresso_rules.h"
#include "records/nf_emitida_scan.h"
#include "store/dtm.h"

namespace zim {

void TotaisDocumentos::soma(const BaseEIssNF& documento) {
    base += Currency::fromDouble(documento.base, Rounding::HalfToEven);
    iss += Currency::fromDouble(documento.iss, Rounding::HalfToEven);
}

// The base and ISS of every invoice as CalculaNF computes them, the same
// operations in the same order on the same doubles, each rounded to
// ten-thousandths and added by SQLite: one statement over the view's rows
// and the declarant's deductions, instead of every row read into the program.
// A change to CalculaNF's arithmetic is made here too; the totals test
// compares the two under every regime.
TotaisDocumentos TotaisNF(Tdtm& dtm) {
    Cursor& nf = dtm.tblNF_emitida;
    const EntradasServicoNF e = LeEntradasServicoNF(dtm);
    std::vector<Value> parametros;
    auto param = [&](Value v) {
        parametros.push_back(std::move(v));
        return "?" + std::to_string(nf.primeiroParametro() + int(parametros.size()) - 1);
    };
    const std::string deducoes =
        std::string("LEFT JOIN (SELECT TP_NF, TP_SERIE_NF, NR_NF, ") + TotalDeducoesSql + " / 10000.0 AS ded FROM deducao "
        "WHERE CD_CNPJ_CPF_DEC = " + param(dtm.tblDado_Fiscal.field("CD_CNPJ_CPF_DEC")) +
        " AND CD_CCM_DEC = " + param(dtm.tblDado_Fiscal.field("CD_CCM_DEC")) +
        " GROUP BY TP_NF, TP_SERIE_NF, NR_NF) d ON d.TP_NF = nf_emitida.TP_NF AND "
        "d.TP_SERIE_NF = nf_emitida.TP_SERIE_NF AND d.NR_NF = nf_emitida.NR_NF";
    const std::string liquido = "(coalesce(nf_emitida.VL_NF, 0.0) - coalesce(d.ded, 0.0))";
    const std::string base = !e.mesEncontrado  ? liquido
                             : e.regime == "F" ? std::string("0.0")
                                               : "((1 - " + param(e.reducao) + " / 100.0) * " + liquido + ")";
    std::string iss = "(coalesce(nf_emitida.PC_ISS_NF, 0.0) * " + base + " / 100)";
    if (e.regimeServico) iss = "(" + iss + " * (1 - " + param(e.isencao) + " / 100.0))";
    // The taker retains the tax, or nothing is due: neither base nor ISS.
    const std::string devido = "coalesce(nf_emitida.VL_ISS_TOM, 0.0) <= 0 AND coalesce(nf_emitida.PC_ISS_NF, 0.0) > 0 "
                               "AND coalesce(nf_emitida.IN_SIT_NF, '') <> 'C'";
    const std::vector<Value> r =
        nf.aggregate("coalesce(sum(CASE WHEN " + devido + " THEN dez_milesimos(" + base + ") ELSE 0 END), 0), "
                     "coalesce(sum(CASE WHEN " + devido + " THEN dez_milesimos(" + iss + ") ELSE 0 END), 0)",
                     deducoes, parametros);
    TotaisDocumentos t;
    if (r.size() == 2) {
        t.base = Currency::fromTenThousandths(r[0].asInt());
        t.iss = Currency::fromTenThousandths(r[1].asInt());
    }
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
        if (!retido || *retido <= Currency()) return;
        t.base += Currency::fromDouble(r[base].asDouble(), Rounding::HalfToEven);
        t.iss += *retido;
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
