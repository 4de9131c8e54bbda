/*
 * Builds one month of the fixture declarant by writing rows straight into the `DBZIM` store
 * reached through `w.dtm`, then runs the declaration analysis over that month through `w.clone`.
 * Every row helper goes through `insere`, which merges a table's default fields with the caller's
 * fields and runs one INSERT with bound values. The constructor has to run first, since it writes
 * the reference tables, the declarant and the month that later rows point at. `analisa` collects
 * every line the analysis writes into `linhas`, and `resultados` picks the errors and warnings out
 * of them.
 */
#include "support/analysis_month.h"

#include "store/dtm.h"

namespace zim::test {

// The reference tables are loaded first, and the month is written after the declarant, so each row
// has its owner before it is inserted. A failed reference update is reported through `require`.
MesAnalisado::MesAnalisado(const std::string& mes_, const std::string& tpDec) : mes(mes_) {
    require(w.updateReference(), "reference tables");
    w.addDeclarant(kDeclarantCnpj, kDeclarantCcm, tpDec);
    w.addMonth(kDeclarantCnpj, kDeclarantCcm, mes);
    servico("D", "0", true);
}

// `mes` has to parse as month text, because the optional is dereferenced without a check. For
// example, "04/2006" with `d` = 10 gives 2006-04-10.
Date MesAnalisado::dia(int d) const {
    Date m = *Date::fromMonthText(mes);
    return Date(m.year(), m.month(), unsigned(d));
}

// The UPDATE matches on `TP_DF` and `NR_SERV` only, so it marks every `dado_fiscal` row with that
// pair, whatever its declarant or month.
void MesAnalisado::servico(const std::string& tpDf, const std::string& nrServ, bool semMovimento) {
    w.addDeclaredService(kDeclarantCnpj, kDeclarantCcm, mes, tpDf, nrServ);
    if (semMovimento)
        w.dtm->DBZIM.run("UPDATE dado_fiscal SET IN_MOV_DF = 'S' WHERE TP_DF = ? AND NR_SERV = ?", {tpDf, nrServ});
}

void MesAnalisado::registra(const std::string& nrServ) {
    w.dtm->DBZIM.run("INSERT INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, ?)",
                     {kDeclarantCnpj, kDeclarantCcm, nrServ});
}

// Each field in `campos` either replaces the default of the same name in place or, if no default
// has that name, is appended. For example, defaults {A=1, B=2} with fields {B=5, C=7} give "INSERT
// INTO t (A, B, C) VALUES (?, ?, ?)" bound to 1, 5, 7. Values are bound as parameters, but table
// and column names are pasted into the SQL text.
void MesAnalisado::insere(const std::string& tabela, Campos padrao, const Campos& campos) {
    for (const auto& [nome, valor] : campos) {
        bool trocado = false;
        for (auto& [n, v] : padrao)
            if (n == nome) v = valor, trocado = true;
        if (!trocado) padrao.emplace_back(nome, valor);
    }
    std::string nomes, marcas;
    std::vector<Value> valores;
    for (const auto& [n, v] : padrao) {
        nomes += (nomes.empty() ? "" : ", ") + n;
        marcas += marcas.empty() ? "?" : ", ?";
        valores.push_back(v);
    }
    w.dtm->DBZIM.run("INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + marcas + ")", valores);
}

void MesAnalisado::regime(const std::string& nrServ, const Campos& campos) {
    insere("dado_fiscal_regime",
           {{"CD_CNPJ_CPF_DEC", kDeclarantCnpj}, {"CD_CCM_DEC", kDeclarantCcm}, {"DT_MES", *Date::fromMonthText(mes)},
            {"TP_DF", "N"}, {"NR_SERV", nrServ}, {"IN_REG_CONS_NF", "N"}},
           campos);
}

void MesAnalisado::nota(int numero, const Campos& campos) {
    // The state is "ZR" only for months from April 2006 on. Earlier months get a default `Value`
    // for `SG_ESTADO_NF`.
    const bool comEstado = *Date::fromMonthText(mes) >= Date(2006, 4, 1);
    insere("nf_emitida",
           {{"CD_CNPJ_CPF_DEC", kDeclarantCnpj}, {"CD_CCM_DEC", kDeclarantCcm}, {"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"},
            {"NR_NF", numero}, {"DT_MES", *Date::fromMonthText(mes)}, {"TP_DF", "N"}, {"NR_SERV", "01011"},
            {"IN_SIT_NF", "T"}, {"DT_EMIS_NF", dia(10)}, {"VL_NF", 100.0}, {"VL_DED_NF", 0.0}, {"PC_ISS_NF", 2.0},
            {"VL_ISS_TOM", 0.0}, {"CD_CNPJ_CPF_TOM", "11444777000161"}, {"SG_ESTADO_NF", comEstado ? "ZR" : Value()},
            {"NM_MUNI_NF", "ÁGUA ROXA"}, {"IN_GUIMU_NF", "N"}},
           campos);
}

void MesAnalisado::deducao(int nota, const Campos& campos) {
    insere("deducao",
           {{"CD_CNPJ_CPF_DEC", kDeclarantCnpj}, {"CD_CCM_DEC", kDeclarantCcm}, {"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"},
            {"NR_NF", nota}, {"CD_CNPJ_CPF_DED", "60701190000104"}, {"NR_DOC_DED", 7}, {"TP_DED", "E"},
            {"NM_RZSOC_DED", "EMPREITEIRA"}, {"DT_EMIS_DED", dia(5)}, {"VL_DOC_DED", 50.0}, {"NM_MUNI_DED", "ÁGUA ROXA"},
            {"VL_DED", 10.0}, {"SG_ESTADO_DED", "ZR"}},
           campos);
}

void MesAnalisado::complemento(int nota, const Campos& campos) {
    insere("nf_complemento",
           {{"CD_CNPJ_CPF_DEC", kDeclarantCnpj}, {"CD_CCM_DEC", kDeclarantCcm}, {"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"},
            {"NR_NF", nota}},
           campos);
}

// The default sequence number is one more than the largest stored, so the first batch in an empty
// table gets 1. A `NR_SEQ_ING` in `campos` replaces it.
void MesAnalisado::ingresso(const Campos& campos) {
    insere("ingresso",
           {{"NR_SEQ_ING", w.dtm->DBZIM.scalar("SELECT COALESCE(MAX(NR_SEQ_ING), 0) + 1 FROM ingresso")},
            {"CD_CNPJ_CPF_DEC", kDeclarantCnpj}, {"CD_CCM_DEC", kDeclarantCcm}, {"DT_MES", *Date::fromMonthText(mes)},
            {"TP_DF", "I"}, {"NR_SERV", "12021"}, {"TP_ING", "C"}, {"DT_ING", dia(3)}, {"NR_INI_ING", 1},
            {"NR_FIM_ING", 10}, {"QT_ING", 10}, {"VL_ING", 10.0}, {"PC_ISS_ING", 5.0}, {"IN_SIT_ING", "T"},
            {"IN_GUIMU_ING", "N"}},
           campos);
}

void MesAnalisado::documento(const Campos& campos) {
    insere("documento_recebido",
           {{"NR_SEQ_DOC", w.dtm->DBZIM.scalar("SELECT COALESCE(MAX(NR_SEQ_DOC), 0) + 1 FROM documento_recebido")},
            {"CD_CNPJ_CPF_DEC", kDeclarantCnpj}, {"CD_CCM_DEC", kDeclarantCcm}, {"DT_MES", *Date::fromMonthText(mes)},
            {"TP_DF", "D"}, {"NR_SERV", "0"}, {"TP_DOC", "RPA"}, {"DT_EMIS_DOC", dia(4)}, {"VL_DOC", 100.0},
            {"VL_BASE_DOC", 0.0}, {"PC_ISS_RET", 0.0}, {"CD_CNPJ_CPF_PRES", "11444777000161"},
            {"SG_ESTADO_DOC", "ZR"}, {"NM_MUNI_DOC", "ÁGUA ROXA"}, {"IN_GUIMU_DOC", "N"}},
           campos);
}

// The clone's declarant and month tables are opened and positioned on the fixture rows before the
// analysis runs; `require` reports either row being missing. `linhas` is never cleared here, so
// lines from repeated calls pile up.
VereditoAnalise MesAnalisado::analisa(bool geracao, Progress* progresso) {
    TdtmClone& c = *w.clone;
    c.tblDeclarante.open();
    require(c.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {kDeclarantCnpj, kDeclarantCcm}), "declarant");
    c.tblDeclaracao_Servico.open();
    const Date m = *Date::fromMonthText(mes);
    require(c.tblDeclaracao_Servico.locate({"DT_MES"}, {m}), "month");
    estado.ModoGeracao = geracao;
    estado.escreve = [this](const std::string& l) { linhas.push_back(l); };
    return AnalisaDeclaracao(c, m, estado, progresso);
}

// `rfind` with position 0 only matches at the start, so only lines that begin with one of the two
// prefixes are kept.
std::vector<std::string> MesAnalisado::resultados() const {
    std::vector<std::string> r;
    for (const std::string& l : linhas)
        if (l.rfind("Erro : ", 0) == 0 || l.rfind("Aviso : ", 0) == 0) r.push_back(l);
    return r;
}

// `nome`, `tabela` and `onde` are pasted into the SQL text unchanged. The result is whatever
// `scalar` returns for that query.
Value MesAnalisado::campo(const std::string& tabela, const std::string& nome, const std::string& onde) {
    return w.dtm->DBZIM.scalar("SELECT " + nome + " FROM " + tabela + " WHERE " + onde);
}

}  // namespace zim::test
