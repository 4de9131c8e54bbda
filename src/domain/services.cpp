/*
 * Answers whether a service or collection code is valid on a date in two ways. One reopens the
 * shared qryValidaServico query. The other is PeriodosDeServico, which reads a code's rows from
 * servico and servico_detalhe once and then answers every later question from its map. The file
 * also fills the calculated fields of each qryDado_Fiscal row, and it looks up the month's
 * declaracao_servico row only while the session is in report mode.
 */
#include "domain/services.h"

#include <cstdio>

#include "base/session.h"
#include "domain/cell_entry.h"
#include "domain/vocabularies.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The month is zero-padded to two digits before the slash, so mes 3 becomes "03" followed by "/"
// and the year text.
std::string mesAno(const Query& q) {
    char mes[8];
    std::snprintf(mes, sizeof mes, "%02d", int(q.field("mes").asInt()));
    return AparaTexto(std::string(mes) + "/" + q.field("ano").asString());
}

// The regime caption of the row's month, or null when the month has no
// declaracao_servico row.
Value legendaRegimeDoMes(Tdtm& dtm, const Query& q) {
    Statement st(dtm.DBZIM,
                 "SELECT TP_REG_DS, PC_RED_ISS FROM declaracao_servico "
                 "WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?");
    st.bind(1, q.field("cd_cnpj_cpf_dec"));
    st.bind(2, q.field("cd_ccm_dec"));
    st.bind(3, q.field("dt_mes"));
    // With no declaracao_servico row for the declarant's month, the calculated field is left null
    // rather than given an empty caption.
    if (!st.step()) return Value();
    Value reducao = st.column(1);
    std::optional<double> pcRedIss;
    // A null reduction is passed on as no value, so a regime "M" caption gets no number before its
    // " %".
    if (!reducao.isNull()) pcRedIss = reducao.asDouble();
    return Value(LegendaRegime(st.column(0).asString(), pcRedIss));
}

}  // namespace

bool ServicoDisponivel(Query& qryValidaServico, const std::string& codigo, const Date& data) {
    // Closing first lets the same query be reopened with new parameters. After first() it stays on
    // the matching row, which callers then read.
    qryValidaServico.close();
    qryValidaServico.setParam("p_nr_serv", codigo);
    qryValidaServico.setParam("p_dt_emis", data);
    qryValidaServico.open();
    qryValidaServico.first();
    return !qryValidaServico.isEmpty();
}

bool ServicoDisponivel(Tdtm& dtm, const std::string& codigo, const Date& data) {
    return ServicoDisponivel(dtm.qryValidaServico, codigo, data);
}

std::string MensagemServicoIndisponivel(const std::string& codigo) {
    return "O servico " + codigo + " não está disponível para esta data!";
}

std::string MensagemRecolhimentoIndisponivel(const std::string& codigo) {
    return "O código de recolhimento " + codigo + " não está disponível para esta data!";
}

void qryDado_FiscalCalcFields(Tdtm& dtm, Query& qryDado_Fiscal) {
    // mes_ano is set for every row. TP_REG_DS costs one query per row and is filled only in report
    // mode.
    qryDado_Fiscal.setCalc("mes_ano", mesAno(qryDado_Fiscal));
    if (dtm.session.ModoRelatorio) qryDado_Fiscal.setCalc("TP_REG_DS", legendaRegimeDoMes(dtm, qryDado_Fiscal));
}

}  // namespace zim

namespace zim {

// The first call for a code runs two queries and caches the result, even for a code with no rows
// at all, so every later call is a map look-up. The returned reference stays valid because
// unordered_map does not move its elements when it rehashes.
const PeriodosDeServico::Codigo& PeriodosDeServico::codigo(const std::string& nrServ) {
    auto it = codigos_.find(nrServ);
    if (it != codigos_.end()) return it->second;
    Codigo c;
    {
        auto st = db_.prepared("SELECT 1 FROM servico WHERE NR_SERV = ?");
        st->bind(1, nrServ);
        c.noServico = st->step();
    }
    auto st = db_.prepared(
        "SELECT DT_INI_SERV, DT_FIM_SERV, PC_ISS_SERV, TP_SERV FROM servico_detalhe WHERE NR_SERV = ? "
        "ORDER BY DT_INI_SERV");
    st->bind(1, nrServ);
    while (st->step()) {
        auto inicio = st->column(0).asDate();
        // Rows with a null start are dropped. The ORDER BY keeps periods sorted by start, so the
        // first covering period found is the earliest.
        if (!inicio) continue;
        c.periodos.push_back({*inicio, st->column(1).asDate(), st->column(2).asDouble(), st->column(3).asString()});
    }
    return codigos_.emplace(nrServ, std::move(c)).first->second;
}

std::optional<PeriodoDeServico> PeriodosDeServico::servicoValido(const std::string& nrServ, const Value& dia) {
    auto d = dia.asDate();
    if (!d) return std::nullopt;
    return servicoValido(nrServ, *d);
}

std::optional<PeriodoDeServico> PeriodosDeServico::servicoValido(const std::string& nrServ, const Date& dia) {
    // A code absent from servico is invalid even when servico_detalhe has periods for it.
    if (!codigo(nrServ).noServico) return std::nullopt;
    return periodoDoDetalhe(nrServ, dia);
}

std::optional<PeriodoDeServico> PeriodosDeServico::periodoDoDetalhe(const std::string& nrServ, const Date& dia) {
    for (const PeriodoDeServico& p : codigo(nrServ).periodos)
        if (p.cobre(dia)) return p;
    return std::nullopt;
}

}  // namespace zim
