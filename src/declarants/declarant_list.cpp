#include "declarants/declarant_list.h"

#include "base/session.h"
#include "store/dtm.h"

namespace zim {

namespace {
std::string likePrefix(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}
}  // namespace

std::vector<LinhaDeclarante> PesquisaDeclarantes(Database& db, const std::string& nome, const std::string& cnpjCpf,
                                                 const std::string& ccm) {
    std::string sql = "select nm_rzsoc_dec, cd_cnpj_cpf_dec, cd_ccm_dec from declarante";
    std::vector<Value> params;
    auto condicao = [&](const std::string& texto, const char* coluna) {
        if (texto.empty()) return;
        sql += params.empty() ? " where " : " and ";
        sql += std::string(coluna) + " like ? escape '\\'";
        params.push_back(likePrefix(texto));
    };
    condicao(nome, "nm_rzsoc_dec");
    condicao(cnpjCpf, "cd_cnpj_cpf_dec");
    condicao(ccm, "cd_ccm_dec");
    sql += " order by nm_rzsoc_dec";
    Statement st(db, sql);
    for (size_t i = 0; i < params.size(); ++i) st.bind(int(i + 1), params[i]);
    std::vector<LinhaDeclarante> rows;
    while (st.step()) rows.push_back({st.column(0).asString(), st.column(1).asString(), st.column(2).asString()});
    return rows;
}

bool AbreDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm, std::vector<std::string>& servicos) {
    dtm.session.resetWorkingSelection();
    servicos.clear();
    dtm.tblDeclarante.clearFilter();
    dtm.tblDeclarante.open();
    if (!dtm.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpjCpf, ccm})) return false;
    Cursor& sd = dtm.tblServico_declarante;
    sd.open();
    for (sd.first(); !sd.eof(); sd.next()) servicos.push_back(sd.asString("NR_SERV"));
    return true;
}

std::optional<DeclaranteEscolhido> EscolheDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm,
                                                     const std::string& contexto) {
    std::vector<std::string> servicos;
    if (!AbreDeclarante(dtm, cnpjCpf, ccm, servicos)) return std::nullopt;
    Cursor& dec = dtm.tblDeclarante;
    DeclaranteEscolhido e;
    e.cnpjCpf = dec.asString("CD_CNPJ_CPF_DEC");
    e.ccm = dec.asString("CD_CCM_DEC");
    e.nome = dec.asString("NM_RZSOC_DEC");
    e.tpDec = dec.asString("TP_DEC");
    const bool cpf = e.tpDec == "3" || e.tpDec == "4";
    e.mascaraCnpjCpf = cpf ? "999.999.999-99;0; " : "99.999.999/9999-99;0; ";
    const bool backup = contexto == "backup";
    e.ccmExibido = (e.ccm == "0" && !backup) ? std::string() : e.ccm;
    if (!backup)
        for (const Date& m : MesesDoDeclarante(dtm, e.cnpjCpf, e.ccm)) e.meses.push_back(m.monthText());
    dtm.tblDeclaracao_Servico.close();
    return e;
}

std::vector<Date> MesesDoDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm) {
    Query& q = dtm.qryMesIncidencia;
    q.setParam("p_cd_cnpj_cpf_dec", cnpjCpf);
    q.setParam("p_cd_ccm_dec", ccm);
    q.open();
    std::vector<Date> meses;
    for (q.first(); !q.eof(); q.next())
        if (auto d = q.field("dt_mes").asDate()) meses.push_back(*d);
    q.close();
    return meses;
}

}  // namespace zim
