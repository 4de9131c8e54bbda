#include "reports/summaries.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>

#include "base/currency.h"
#include "base/erro.h"
#include "base/format.h"
#include "declarants/months.h"
#include "declarants/registration.h"
#include "records/documento_rules.h"
#include "records/totals.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// Money kept in ten-thousandths, printed cut to cents (never raised).
std::string dinheiro(std::int64_t dezMilesimos) {
    return formatMoney(double(Currency::fromTenThousandths(dezMilesimos).hundredthsTruncated()) / 100);
}

std::string dinheiro(double valor) { return dinheiro(DezMilesimos(valor)); }

std::string percentual(double valor) { return formatDecimal(valor); }

std::string agora() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    char texto[32];
    std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M", &local);
    return texto;
}

struct Declarante {
    std::string nome, tpDec;
};

// A statement whose three parameters are the declarant's key and the month.
std::unique_ptr<Statement> doMes(Database& db, const std::string& sql, const ChaveResumo& k) {
    auto st = std::make_unique<Statement>(db, sql);
    st->bind(1, k.cnpjCpf);
    st->bind(2, k.ccm);
    st->bind(3, k.mes);
    return st;
}

Declarante leDeclarante(Database& db, const ChaveResumo& k) {
    Statement st(db, "select NM_RZSOC_DEC, TP_DEC from declarante where CD_CNPJ_CPF_DEC = ? and CD_CCM_DEC = ?");
    st.bind(1, k.cnpjCpf);
    st.bind(2, k.ccm);
    if (!st.step()) throw erro("Declarante não cadastrado.");
    return {st.column(0).asString(), st.column(1).asString()};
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
    if (!st->step()) return std::nullopt;
    MesDeclarado m{st->column(0).asString(), std::nullopt};
    if (!st->column(1).isNull()) m.reducao = st->column(1).asDouble();
    return m;
}

MesDeclarado leMes(Database& db, const ChaveResumo& k) {
    auto m = procuraMes(db, k);
    if (!m) throw erro(MensagemSemDeclaracoes);
    return *m;
}

// The title block shared by both summaries: who and which month.
Relatorio relatorioDoMes(Tdtm& dtm, const ChaveResumo& k, const std::string& titulo) {
    const Declarante d = leDeclarante(dtm.DBZIM, k);
    const RegraQualificacao regra = RegraDaQualificacao(d.tpDec);
    Relatorio r;
    r.titulo = titulo;
    r.emitidoEm = agora();
    r.identificacao = {{regra.rotuloNome + ":", d.nome},
                       {regra.rotuloIdentificador + ":", AplicaMascara(k.cnpjCpf, regra.mascaraIdentificador)},
                       {"CCM:", k.ccm.empty() || k.ccm == "0" ? "" : AplicaMascara(k.ccm, MascaraCCMCadastro)},
                       {"Mês de incidência:", k.mes.monthText()}};
    return r;
}

void abre(Query& q, const ChaveResumo& k) {
    q.close();
    q.setParam("p_cd_cnpj_cpf_dec", k.cnpjCpf);
    q.setParam("p_cd_ccm_dec", k.ccm);
    q.setParam("p_dt_mes", k.mes);
    q.open();
}

std::string descricaoServico(Tdtm& dtm, const std::string& codigo, const Date& mes) {
    const auto p = PeriodoDoServico(dtm, codigo, mes);
    return p ? p->dcServ : "";
}

const ColunaRelatorio colServico{"Serviço", 0.8};
const ColunaRelatorio colDescricao{"Descrição", 3.2};
const ColunaRelatorio colAliquota{"Alíquota (%)", 0.9, Alinhamento::Direita};

ColunaRelatorio valor(const char* titulo) { return {titulo, 1.3, Alinhamento::Direita}; }

GrupoRelatorio grupo(std::string titulo, std::vector<ColunaRelatorio> colunas) {
    GrupoRelatorio g;
    g.titulo = std::move(titulo);
    g.colunas = std::move(colunas);
    return g;
}

struct Soma {
    std::int64_t total = 0;
    std::string somaDe(double v) {
        total += DezMilesimos(v);
        return dinheiro(v);
    }
};

GrupoRelatorio grupoNotas(Tdtm& dtm, const ChaveResumo& k, std::int64_t& issTotal) {
    GrupoRelatorio g = grupo("Notas Fiscais Emitidas",
                     {colServico, colDescricao, colAliquota, valor("Valor das Notas"), valor("Deduções"),
                      valor("Base de Cálculo"), valor("ISS Devido")});
    Query& q = dtm.qryIssNF_emitida;
    abre(q, k);
    Soma notas, deducoes, base, iss;
    for (q.first(); !q.eof(); q.next()) {
        const std::string serv = q.field("nr_serv").asString();
        g.linhas.push_back({{serv, descricaoServico(dtm, serv, k.mes), percentual(q.field("pc_iss").asDouble()),
                             notas.somaDe(q.field("vl_tot_nf").asDouble()),
                             deducoes.somaDe(q.field("vl_tot_ded").asDouble()),
                             base.somaDe(q.field("vl_base_nf").asDouble()),
                             iss.somaDe(q.field("vl_iss_dev").asDouble())}});
    }
    q.close();
    g.totais.push_back({{"Total", "", "", dinheiro(notas.total), dinheiro(deducoes.total), dinheiro(base.total),
                         dinheiro(iss.total)}});
    issTotal = iss.total / 100 * 100;
    return g;
}

GrupoRelatorio grupoIngressos(Tdtm& dtm, const ChaveResumo& k, std::int64_t& issTotal) {
    GrupoRelatorio g = grupo("Bilhetes de Ingresso Consumidos",
                     {colServico, colDescricao, colAliquota, {"Quantidade", 1.1, Alinhamento::Direita},
                      valor("Base de Cálculo"), valor("ISS Devido")});
    Query& q = dtm.qryISSIngressos;
    abre(q, k);
    Soma base, iss;
    std::int64_t quantidade = 0;
    for (q.first(); !q.eof(); q.next()) {
        const std::string serv = q.field("nr_serv").asString();
        const std::int64_t qt = q.field("qt_tot_ing").asInt();
        quantidade += qt;
        g.linhas.push_back({{serv, descricaoServico(dtm, serv, k.mes), percentual(q.field("pc_iss").asDouble()),
                             std::to_string(qt), base.somaDe(q.field("vl_tot_ing").asDouble()),
                             iss.somaDe(q.field("vl_iss_dev").asDouble())}});
    }
    q.close();
    g.totais.push_back(
        {{"Total", "", "", std::to_string(quantidade), dinheiro(base.total), dinheiro(iss.total)}});
    issTotal = iss.total / 100 * 100;
    return g;
}

// The base and retained ISS of the month's documents per collection code and
// rate; each document's retained ISS is cut to cents as the grid shows it.
struct SomaRetida {
    std::int64_t documentos = 0, base = 0, iss = 0;
};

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
        s.base += DezMilesimos(base);
        s.iss += DezMilesimos(IssRetidoDocumento(pc, base));
    }
    return somas;
}

GrupoRelatorio grupoRetidoNaFonte(Tdtm& dtm, const ChaveResumo& k, std::int64_t& issTotal) {
    GrupoRelatorio g = grupo("Serviços Tomados com ISS Retido na Fonte",
                     {{"Código de Recolhimento", 1.6}, colAliquota, {"Documentos", 1.1, Alinhamento::Direita},
                      valor("Base de Cálculo"), valor("ISS Retido")});
    const auto somas = retencoesDoMes(dtm.DBZIM, k);
    Query& q = dtm.qryIssDocumentoRecebido;
    abre(q, k);
    SomaRetida total;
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
    issTotal = total.iss;
    return g;
}

GrupoRelatorio grupoIsencoes(Tdtm& dtm, const ChaveResumo& k) {
    GrupoRelatorio g = grupo("Serviços com Isenção Parcial do ISS",
                     {colServico, colDescricao, {"Isenção (%)", 1.1, Alinhamento::Direita}});
    auto st = doMes(dtm.DBZIM,
                    "select NR_SERV, PC_ISEN_ISS from dado_fiscal_regime where CD_CNPJ_CPF_DEC = ? and CD_CCM_DEC = ? "
                    "and DT_MES = ? and (PC_ISEN_ISS > 0) order by NR_SERV",
                    k);
    while (st->step()) {
        const std::string serv = st->column(0).asString();
        g.linhas.push_back({{serv, descricaoServico(dtm, serv, k.mes), percentual(st->column(1).asDouble())}});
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
    Relatorio r = relatorioDoMes(dtm, k, "ISS Devido");
    const MesDeclarado mes = leMes(dtm.DBZIM, k);
    r.identificacao.push_back({"Regime:", DescricaoRegimeResumo(mes.regime, mes.reducao)});
    std::int64_t issNotas = 0, issIngressos = 0, issRetido = 0;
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
    Relatorio r = relatorioDoMes(dtm, k, "ISS Retido por Terceiros");
    leMes(dtm.DBZIM, k);
    GrupoRelatorio g = grupo("Notas Fiscais Emitidas com ISS Retido pelo Tomador",
                     {colServico, colDescricao, valor("ISS Retido")});
    Query& q = dtm.qryIssRetido;
    abre(q, k);
    Soma retido;
    for (q.first(); !q.eof(); q.next()) {
        const std::string serv = q.field("nr_serv").asString();
        g.linhas.push_back(
            {{serv, descricaoServico(dtm, serv, k.mes), retido.somaDe(q.field("vl_iss_ret").asDouble())}});
    }
    q.close();
    g.totais.push_back({{"Total", "", dinheiro(retido.total)}});
    r.grupos.push_back(std::move(g));
    r.totais = {{"Total do ISS Retido por Terceiros", dinheiro(retido.total)}};
    return r;
}

}  // namespace zim
