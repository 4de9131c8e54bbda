/*
 * Computes an issued invoice's ISS rate, base and tax due and puts them on the invoice view as
 * calculated fields. AliquotaNF and CalculaNF are pure functions. LeEntradasServicoNF reads the
 * month's declaracao_servico row and the service's dado_fiscal_regime row for the current
 * tblDado_Fiscal row. NF_emitidaCalc::calcFields sums the invoice's deductions, takes the cached
 * service inputs, runs CalculaNF and writes the results back to the row.
 */
#include "records/nf_emitida_calc.h"

#include "base/session.h"
#include "records/complements.h"
#include "records/deducao_rules.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// True when the text starts with the letter; an empty text never matches.
bool comeca(const std::string& texto, char letra) { return !texto.empty() && texto[0] == letra; }

bool semImposto(const std::string& situacao) { return situacao == "C" || situacao == "I" || situacao == "F"; }

}  // namespace

double AliquotaNF(const std::string& tipo, const std::string& serie, const std::string& situacao,
                  double aliquotaServico) {
    // Series are matched on their first character only, so an NFS of series "C1" or "D" and an
    // NFSS of series "C2" all get 0.
    if (tipo == "NFS" && (comeca(serie, 'C') || comeca(serie, 'D'))) return 0;
    if (tipo == "NFSS" && comeca(serie, 'C')) return 0;
    if (semImposto(situacao)) return 0;
    return aliquotaServico;
}

BaseEIssNF CalculaNF(const ValoresNF& nota, const EntradasServicoNF& servico) {
    // The taker retains the tax: nothing is due by the declarant.
    if (nota.vlIssTom > 0) return {};
    // A rate that is zero, negative or NaN fails !(pcIss > 0), so such an invoice gets no base
    // either.
    if (!(nota.pcIss > 0) || nota.situacao == "C") return {};
    BaseEIssNF r;
    const double liquido = nota.vlNf - nota.vlTotDed;
    // Example: vlNf 1000 with 200 of deductions nets 800. With no month row the base is 800,
    // regime "F" gives 0, and a 40% reduction gives 0.6 × 800 = 480.
    if (!servico.mesEncontrado) r.base = liquido;
    else if (servico.regime == "F") r.base = 0;
    else r.base = (1 - servico.reducao / 100) * liquido;
    // At a rate of 5, a base of 480 gives 24; a 50% exemption from the service's regime row then
    // halves it to 12.
    r.iss = nota.pcIss * r.base / 100;
    if (servico.regimeServico) r.iss *= 1 - servico.isencao / 100;
    return r;
}

EntradasServicoNF LeEntradasServicoNF(Tdtm& dtm) {
    EntradasServicoNF e;
    Cursor& df = dtm.tblDado_Fiscal;
    // With no current fiscal row and no pending insert there is nothing to key on, so the defaults
    // stand: no reduction and no exemption.
    if (df.currentRowid() == 0 && !df.inEdit()) return e;
    const Value cnpj = df.field("CD_CNPJ_CPF_DEC"), ccm = df.field("CD_CCM_DEC"), mes = df.field("DT_MES");
    {
        auto st = dtm.DBZIM.prepared(
            "SELECT TP_REG_DS, PC_RED_ISS FROM declaracao_servico "
            "WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?");
        st->bind(1, cnpj);
        st->bind(2, ccm);
        st->bind(3, mes);
        // Only the first matching row is read; without one, mesEncontrado stays false and
        // CalculaNF uses the plain net value.
        if (st->step()) {
            e.mesEncontrado = true;
            e.regime = st->column(0).asString();
            e.reducao = st->column(1).asDouble();
        }
    }
    auto st = dtm.DBZIM.prepared(
        "SELECT PC_ISEN_ISS FROM dado_fiscal_regime "
        "WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = ? AND NR_SERV = ?");
    st->bind(1, cnpj);
    st->bind(2, ccm);
    st->bind(3, mes);
    st->bind(4, df.field("TP_DF"));
    st->bind(5, df.field("NR_SERV"));
    if (st->step()) {
        e.regimeServico = true;
        e.isencao = st->column(0).asDouble();
    }
    return e;
}

// The lambda is the loader PerMasterRow calls when it needs the inputs again, so the two queries
// run per declared service rather than per grid row.
NF_emitidaCalc::NF_emitidaCalc(Tdtm& dtm) : dtm_(dtm), entradas_([&dtm] { return LeEntradasServicoNF(dtm); }) {}

// The deductions dialog's total (TotalDeducoes' rule): a plain sum of
// doubles makes 0.10 + 0.20 + 0.30 exceed an invoice of 0.60.
double NF_emitidaCalc::totalDeducoes(Cursor& nf) {
    auto st = dtm_.DBZIM.prepared(std::string("SELECT ") + TotalDeducoesSql +
                                  " FROM deducao WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? "
                                  "AND TP_SERIE_NF = ? AND NR_NF = ?");
    int i = 1;
    for (const char* f : {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "TP_NF", "TP_SERIE_NF", "NR_NF"}) st->bind(i++, nf.field(f));
    // TotalDeducoesSql sums in the database to an integer count of ten-thousandths, which is then
    // turned back into a double.
    return st->step() ? Currency::fromTenThousandths(st->column(0).asInt()).toDouble() : 0;
}

void NF_emitidaCalc::calcFields(Cursor& nf) {
    double totDed = 0;
    // Without the full key no deduction can belong to the invoice, so the total stays 0 and
    // VL_TOT_DED is left untouched.
    if (!nf.isNull("TP_SERIE_NF") && !nf.isNull("NR_NF") && !nf.isNull("TP_NF")) {
        totDed = totalDeducoes(nf);
        nf.setCalc("VL_TOT_DED", totDed);
    }
    const ValoresNF nota{nf.asDouble("VL_NF"), totDed, nf.asDouble("PC_ISS_NF"), nf.asString("IN_SIT_NF"),
                         nf.asDouble("VL_ISS_TOM")};
    // The month, the declared service and its regime row, as the main module shows them.
    const BaseEIssNF r = CalculaNF(
        nota, entradas_.get({&dtm_.tblDeclaracao_Servico, &dtm_.tblDado_Fiscal, &dtm_.tblDado_Fiscal_Regime}));
    nf.setCalc("VL_BASE_NF", r.base);
    nf.setCalc("VL_ISS_NF", r.iss);
    // Reports print a range row from its number to its complement's final number.
    if (dtm_.session.ModoRelatorio && !nf.isNull("NR_NF")) nf.setCalc("NR_NF_FINAL", NumeroFinalNF(dtm_, nf));
}

void AnexaCalculoNF_emitida(Tdtm& dtm) { dtm.tblNF_emitida.addRules(dtm.own<NF_emitidaCalc>(dtm)); }

}  // namespace zim
