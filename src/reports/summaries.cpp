/*
 * Builds the printed ISS summaries of a declarant's month. ResumoIssDevido stacks four groups:
 * invoices, consumed tickets, ISS withheld on services taken, and partial exemptions. It then adds
 * closing totals fed by the groups through their issTotal outputs. ResumoIssRetido lists the
 * invoices whose ISS the customer withheld. Both raise erro when the declarant or the declared
 * month is missing. The grouped queries of Tdtm are reopened with the month's key and closed again
 * after each group.
 */
#include "reports/summaries.h"

#include <cstdint>
#include <map>
#include <memory>

#include "base/currency.h"
#include "base/errors.h"
#include "base/format.h"
#include "declarants/months.h"
#include "records/documento_rules.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// Money printed cut to cents (never raised).
std::string dinheiro(Currency valor) { return formatMoney(valor, Rounding::TowardZero); }

// An amount of a summary query: a whole number of ten-thousandths.
Currency valorDaConsulta(Query& q, const char* campo) { return Currency::fromTenThousandths(q.field(campo).asInt()); }

std::string percentual(double valor) { return formatDecimal(valor); }

// A statement whose three parameters are the declarant's key and the month.
std::unique_ptr<Statement> doMes(Database& db, const std::string& sql, const ChaveResumo& k) {
    auto st = std::make_unique<Statement>(db, sql);
    st->bind(1, k.cnpjCpf);
    st->bind(2, k.ccm);
    st->bind(3, k.mes);
    return st;
}

struct MesDeclarado {
    std::string regime;
    std::optional<double> reducao;
};

std::optional<MesDeclarado> procuraMes(Database& db, const ChaveResumo& k) {
    auto st = doMes(db,
                    "select TP_REG_DS, PC_RED_ISS from declaracao_servico where CD_CNPJ_CPF_DEC = ? and "
                    "CD_CCM_DEC = ? and DT_MES = ?",
                    k);
    // No declared month gives nullopt; a NULL PC_RED_ISS leaves reducao empty.
    if (!st->step()) return std::nullopt;
    MesDeclarado m{st->column(0).asString(), std::nullopt};
    if (!st->column(1).isNull()) m.reducao = st->column(1).asDouble();
    return m;
}

MesDeclarado leMes(Database& db, const ChaveResumo& k) {
    auto m = procuraMes(db, k);
    // The summaries need a declared month; without one, erro is raised with
    // MensagemSemDeclaracoes.
    if (!m) throw erro(MensagemSemDeclaracoes);
    return *m;
}

void abre(Query& q, const ChaveResumo& k) {
    // Closing first lets the parameters be set again on a query that is still open from earlier.
    q.close();
    q.setParam("p_cd_cnpj_cpf_dec", k.cnpjCpf);
    q.setParam("p_cd_ccm_dec", k.ccm);
    q.setParam("p_dt_mes", k.mes);
    q.open();
}

std::string descricaoServico(Tdtm& dtm, const std::string& codigo, const Date& mes) {
    const auto p = PeriodoDoServico(dtm, codigo, mes);
    // The description is empty when PeriodoDoServico finds no period of the service for the month.
    return p ? p->dcServ : "";
}

// Every column but the description is as wide as the widest value it holds;
// the description takes what is left.
constexpr const char* kCodigoMaisLargo = "99999";
// Width samples only: a column with weight 0 is exactly as wide as its sample, and colDescricao,
// with weight 1, takes the rest.
constexpr const char* kPercentualMaisLargo = "99,9999";
constexpr const char* kContagemMaisLarga = "999999999999";

const ColunaRelatorio colServico{"Serviço", 0, Alinhamento::Esquerda, kCodigoMaisLargo};
const ColunaRelatorio colDescricao{"Descrição", 1};
const ColunaRelatorio colAliquota{"Alíquota (%)", 0, Alinhamento::Direita, kPercentualMaisLargo};

ColunaRelatorio valor(const char* titulo) { return {titulo, 0, Alinhamento::Direita, TotalMonetarioMaisLargo}; }
ColunaRelatorio contagem(const char* titulo) { return {titulo, 0, Alinhamento::Direita, kContagemMaisLarga}; }

GrupoRelatorio grupo(std::string titulo, std::vector<ColunaRelatorio> colunas) {
    GrupoRelatorio g;
    g.titulo = std::move(titulo);
    g.colunas = std::move(colunas);
    return g;
}

// A column's total, added exactly as each row is printed.
struct Soma {
    Currency total;
    std::string somaDe(Currency v) {
        // The total keeps full ten-thousandths; only the printed row is cut.
        total += v;
        return dinheiro(v);
    }
};

// The month's invoices per service and rate, each amount the sum of the
// invoices' amounts as "Calcular Imposto" adds them (qryIssNF_emitida).
GrupoRelatorio grupoNotas(Tdtm& dtm, const ChaveResumo& k, Currency& issTotal) {
    GrupoRelatorio g = grupo("Notas Fiscais Emitidas",
                     {colServico, colDescricao, colAliquota, valor("Valor das Notas"), valor("Deduções"),
                      valor("Base de Cálculo"), valor("ISS Devido")});
    Query& q = dtm.qryIssNF_emitida;
    abre(q, k);
    Soma notas, deducoes, base, iss;
    for (q.first(); !q.eof(); q.next()) {
        const std::string serv = q.field("nr_serv").asString();
        g.linhas.push_back({{serv, descricaoServico(dtm, serv, k.mes), percentual(q.field("pc_iss").asDouble()),
                             notas.somaDe(valorDaConsulta(q, "vl_tot_nf")),
                             deducoes.somaDe(valorDaConsulta(q, "vl_tot_ded")),
                             base.somaDe(valorDaConsulta(q, "vl_base_nf")),
                             iss.somaDe(valorDaConsulta(q, "vl_iss_dev"))}});
    }
    q.close();
    g.totais.push_back({{"Total", "", "", dinheiro(notas.total), dinheiro(deducoes.total), dinheiro(base.total),
                         dinheiro(iss.total)}});
    // The closing totals take this ISS cut to cents, so 10.1299 and 5.0099 add up to 15.12 in
    // "Total do ISS Devido".
    issTotal = iss.total.toHundredths(Rounding::TowardZero);
    return g;
}

GrupoRelatorio grupoIngressos(Tdtm& dtm, const ChaveResumo& k, Currency& issTotal) {
    GrupoRelatorio g = grupo("Bilhetes de Ingresso Consumidos",
                     {colServico, colDescricao, colAliquota, contagem("Quantidade"),
                      valor("Base de Cálculo"), valor("ISS Devido")});
    Query& q = dtm.qryISSIngressos;
    abre(q, k);
    Soma base, iss;
    std::int64_t quantidade = 0;
    for (q.first(); !q.eof(); q.next()) {
        const std::string serv = q.field("nr_serv").asString();
        const std::int64_t qt = q.field("qt_tot_ing").asInt();
        // The quantity is summed apart from Soma because it is a count, not an amount.
        quantidade += qt;
        g.linhas.push_back({{serv, descricaoServico(dtm, serv, k.mes), percentual(q.field("pc_iss").asDouble()),
                             std::to_string(qt), base.somaDe(valorDaConsulta(q, "vl_tot_ing")),
                             iss.somaDe(valorDaConsulta(q, "vl_iss_dev"))}});
    }
    q.close();
    g.totais.push_back(
        {{"Total", "", "", std::to_string(quantidade), dinheiro(base.total), dinheiro(iss.total)}});
    issTotal = iss.total.toHundredths(Rounding::TowardZero);
    return g;
}

// The base and retained ISS of the month's documents per collection code and
// rate; each document's retained ISS is cut to cents as the grid shows it.
struct SomaRetida {
    std::int64_t documentos = 0;
    Currency base, iss;
};

// Documents with a zero rate are left out; each (code, rate) pair gathers its documents' count,
// its base rounded half-to-even and its ISS.
std::map<std::pair<std::string, double>, SomaRetida> retencoesDoMes(Database& db, const ChaveResumo& k) {
    std::map<std::pair<std::string, double>, SomaRetida> somas;
    auto st = doMes(db,
                    "select NR_SERV_DOC, PC_ISS_RET, VL_BASE_DOC from documento_recebido where CD_CNPJ_CPF_DEC = ? "
                    "and CD_CCM_DEC = ? and DT_MES = ? and PC_ISS_RET > 0",
                    k);
    while (st->step()) {
        const double pc = st->column(1).asDouble(), base = st->column(2).asDouble();
        SomaRetida& s = somas[{st->column(0).asString(), pc}];
        ++s.documentos;
        s.base += Currency::fromDouble(base, Rounding::HalfToEven);
        s.iss += IssRetidoDocumento(pc, base);
    }
    return somas;
}

GrupoRelatorio grupoRetidoNaFonte(Tdtm& dtm, const ChaveResumo& k, Currency& issTotal) {
    GrupoRelatorio g = grupo("Serviços Tomados com ISS Retido na Fonte",
                     {{"Código de Recolhimento", 0, Alinhamento::Esquerda, kCodigoMaisLargo}, colAliquota,
                      contagem("Documentos"),
                      valor("Base de Cálculo"), valor("ISS Retido")});
    const auto somas = retencoesDoMes(dtm.DBZIM, k);
    Query& q = dtm.qryIssDocumentoRecebido;
    abre(q, k);
    SomaRetida total;
    // Rows follow the query, and each takes its amounts from the map by exact equality of code and
    // rate; a pair with no match prints zeros.
    for (q.first(); !q.eof(); q.next()) {
        const std::string codigo = q.field("nr_serv_doc").asString();
        const double pc = q.field("pc_iss_ret").asDouble();
        const auto it = somas.find({codigo, pc});
        const SomaRetida s = it == somas.end() ? SomaRetida{} : it->second;
        total.documentos += s.documentos;
        total.base += s.base;
        total.iss += s.iss;
        g.linhas.push_back({{codigo, percentual(pc), std::to_string(s.documentos), dinheiro(s.base), dinheiro(s.iss)}});
    }
    q.close();
    g.totais.push_back({{"Total", "", std::to_string(total.documentos), dinheiro(total.base), dinheiro(total.iss)}});
    // Not cut again, since each document's ISS was already cut to cents.
    issTotal = total.iss;
    return g;
}

// The partial exemptions of the month. An invoice service's is a share of
// its ISS taken off; a ticket service's is the reduced rate its consumed
// tickets are taxed at, and goes under the rate's caption.
GrupoRelatorio grupoIsencoes(Tdtm& dtm, const ChaveResumo& k) {
    GrupoRelatorio g = grupo("Serviços com Isenção Parcial do ISS",
                     {colServico, colDescricao, {"Isenção (%)", 0, Alinhamento::Direita, kPercentualMaisLargo}, colAliquota});
    auto st = doMes(dtm.DBZIM,
                    "select NR_SERV, TP_DF, PC_ISEN_ISS from dado_fiscal_regime where CD_CNPJ_CPF_DEC = ? and "
                    "CD_CCM_DEC = ? and DT_MES = ? and (PC_ISEN_ISS > 0) order by NR_SERV",
                    k);
    while (st->step()) {
        const std::string serv = st->column(0).asString(), pc = percentual(st->column(2).asDouble());
        // For a ticket service (TP_DF "I"), the percentage goes under "Alíquota (%)"; for any
        // other service, it goes under "Isenção (%)".
        const bool ingressos = st->column(1).asString() == "I";
        g.linhas.push_back({{serv, descricaoServico(dtm, serv, k.mes), ingressos ? "" : pc, ingressos ? pc : ""}});
    }
    return g;
}

}  // namespace

std::string DescricaoRegimeResumo(const std::string& regime, std::optional<double> reducao) {
    if (regime == "F")
        return "Optante pelo Simples:  ou Nacional (após 07/2007) ou Federal (como ME -  até 06/2007)";
    if (regime == "M")
        return "Enquadrado no Regime Microempresa Municipal. Percentual de redução do ISS:" +
               plainNumber(reducao.value_or(0)) + " %";
    return "Não optante pelo Simples (Nacional ou Federal), nem enquadrado no Regime Microempresa Municipal";
}

BotoesResumo BotoesDoResumo(const std::string& tpDec, const std::optional<std::string>& regime) {
    BotoesResumo b;
    // The withheld summary is offered for declarant types "1", "2" and "3", unless the month's
    // regime is "F"; with no declared month only the type decides.
    b.retido = tpDec == "1" || tpDec == "2" || tpDec == "3";
    if (regime && *regime == "F") b.retido = false;
    return b;
}

std::optional<std::string> RegimeDoMes(Tdtm& dtm, const ChaveResumo& k) {
    auto m = procuraMes(dtm.DBZIM, k);
    if (!m) return std::nullopt;
    return m->regime;
}

Relatorio ResumoIssDevido(Tdtm& dtm, const ChaveResumo& k) {
    Relatorio r = RelatorioDoMes(dtm.DBZIM, k, "ISS Devido");
    // Raises erro when the month is not declared, before any group is built.
    const MesDeclarado mes = leMes(dtm.DBZIM, k);
    r.identificacao.push_back({"Regime:", DescricaoRegimeResumo(mes.regime, mes.reducao)});
    Currency issNotas, issIngressos, issRetido;
    r.grupos.push_back(grupoNotas(dtm, k, issNotas));
    r.grupos.push_back(grupoIngressos(dtm, k, issIngressos));
    r.grupos.push_back(grupoRetidoNaFonte(dtm, k, issRetido));
    r.grupos.push_back(grupoIsencoes(dtm, k));
    r.totais = {{"ISS Devido sobre Notas Fiscais Emitidas", dinheiro(issNotas)},
                {"ISS Devido sobre Bilhetes de Ingresso", dinheiro(issIngressos)},
                {"Total do ISS Devido", dinheiro(issNotas + issIngressos)},
                {"ISS Retido na Fonte sobre Serviços Tomados", dinheiro(issRetido)}};
    return r;
}

Relatorio ResumoIssRetido(Tdtm& dtm, const ChaveResumo& k) {
    Relatorio r = RelatorioDoMes(dtm.DBZIM, k, "ISS Retido por Terceiros");
    // Called only so that a missing month raises erro.
    leMes(dtm.DBZIM, k);
    GrupoRelatorio g = grupo("Notas Fiscais Emitidas com ISS Retido pelo Tomador",
                     {colServico, colDescricao, valor("ISS Retido")});
    Query& q = dtm.qryIssRetido;
    abre(q, k);
    Soma retido;
    for (q.first(); !q.eof(); q.next()) {
        const std::string serv = q.field("nr_serv").asString();
        g.linhas.push_back(
            {{serv, descricaoServico(dtm, serv, k.mes), retido.somaDe(valorDaConsulta(q, "vl_iss_ret"))}});
    }
    q.close();
    g.totais.push_back({{"Total", "", dinheiro(retido.total)}});
    r.grupos.push_back(std::move(g));
    r.totais = {{"Total do ISS Retido por Terceiros", dinheiro(retido.total)}};
    return r;
}

}  // namespace zim
