/*
 * Searches and opens declarants. FiltroDeclarantes builds prefix terms, which PesquisaDeclarantes
 * applies to a view in name order to collect rows. AbreDeclarante is the common opening step: it
 * resets the working selection, positions tblDeclarante and collects service codes.
 * EscolheDeclarante builds on it for the chooser and adds the mask, the CCM shown and the months.
 * MesesDoDeclarante runs the month query, and MesesDaLista reorders its result.
 */
#include "declarants/declarant_list.h"

#include <algorithm>

#include "base/session.h"
#include "store/dtm.h"
#include "store/schema.h"

namespace zim {

std::vector<FilterTerm> FiltroDeclarantes(const std::string& nome, const std::string& cnpjCpf, const std::string& ccm) {
    std::vector<FilterTerm> terms;
    // Each pair points to the caller's string, and only non-empty texts make a term: nome "AB"
    // with the other texts empty gives the single term NM_RZSOC_DEC starts "AB".
    for (auto [field, text] : {std::pair{"NM_RZSOC_DEC", &nome}, std::pair{"CD_CNPJ_CPF_DEC", &cnpjCpf},
                               std::pair{"CD_CCM_DEC", &ccm}})
        if (!text->empty()) terms.push_back({field, "starts", *text});
    return terms;
}

void PreparaListaDeclarantes(Cursor& lista) { lista.setIndexName("i_declarantes_nm_rzsoc"); }

std::vector<LinhaDeclarante> PesquisaDeclarantes(Database& db, const std::string& nome, const std::string& cnpjCpf,
                                                 const std::string& ccm) {
    Cursor lista(db, tableDef("declarante"), "qryListaDeclarante");
    PreparaListaDeclarantes(lista);
    lista.setFilter(FiltroDeclarantes(nome, cnpjCpf, ccm));
    lista.open();
    std::vector<LinhaDeclarante> rows;
    for (; !lista.eof(); lista.next())
        rows.push_back({lista.asString("NM_RZSOC_DEC"), lista.asString("CD_CNPJ_CPF_DEC"), lista.asString("CD_CCM_DEC")});
    return rows;
}

bool AbreDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm, std::vector<std::string>& servicos) {
    dtm.session.resetWorkingSelection();
    servicos.clear();
    // The filter is cleared before opening, so a filter left on the view does not hide the
    // declarant from the locate.
    dtm.tblDeclarante.clearFilter();
    dtm.tblDeclarante.open();
    if (!dtm.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpjCpf, ccm})) return false;
    Cursor& sd = dtm.tblServico_declarante;
    sd.open();
    // Collects NR_SERV from tblServico_declarante as opened after tblDeclarante was positioned, in
    // the view's row order.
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
    // TP_DEC "3" or "4" gets the CPF mask; every other type gets the CNPJ mask.
    const bool cpf = e.tpDec == "3" || e.tpDec == "4";
    e.mascaraCnpjCpf = cpf ? "999.999.999-99;0; " : "99.999.999/9999-99;0; ";
    const bool backup = contexto == "backup";
    // CCM "0" is shown as an empty box except for the backup, which also gets no months.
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
    // Closed so that the next call opens the query again with its own parameters.
    q.close();
    return meses;
}

std::vector<Date> MesesDaLista(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm,
                               const std::optional<Date>& atual) {
    const std::vector<Date> meses = MesesDoDeclarante(dtm, cnpjCpf, ccm);
    std::vector<Date> lista;
    // The working month is put first only when the declarant has it. With months 08, 07 and 06:
    // atual 07 gives 07, 08, 06; atual 09 gives 08, 07, 06.
    if (atual && std::find(meses.begin(), meses.end(), *atual) != meses.end()) lista.push_back(*atual);
    for (const Date& m : meses)
        if (!atual || m != *atual) lista.push_back(m);
    return lista;
}

}  // namespace zim
