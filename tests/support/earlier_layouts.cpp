/*
 * Builds stores as each earlier layout left them, fills one with a row of every kind, and turns a
 * store's rows and schema into text that two stores can be compared by. statementsOf always starts
 * from layout 1's statements in their order. From layout 3 on, it splices each child table's owner
 * clause into that table's statement, and from layout 4 on, it adds ON UPDATE CASCADE to the
 * clauses of complements and deductions. Layouts 2, 5 and 6 append their index statements after
 * all of layout 1's, so every table they index already exists. makeStoreOfLayout runs that list in
 * one transaction, while rowsOf and schemaOf read sqlite_master in name order so their output is
 * stable.
 */
#include "support/earlier_layouts.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "store/database.h"

namespace zim::test {

namespace {

// Layout 1: the first data folders, tables and indexes as a new store had them.
const char* const kLayout1[] = {
    "CREATE TABLE IF NOT EXISTS declarante (CD_CNPJ_CPF_DEC TEXT NOT NULL, CD_CCM_DEC TEXT NOT NULL, "
    "TP_DEC TEXT NOT NULL, NM_RZSOC_DEC TEXT NOT NULL, NM_FANT_DEC TEXT, CD_LOGR_DEC TEXT NOT NULL, "
    "NM_LOGR_DEC TEXT NOT NULL, NR_LOGR_DEC INTEGER NOT NULL, DC_CLOGR_DEC TEXT, "
    "NM_BAIR_DEC TEXT NOT NULL, NM_MUNI_DEC TEXT NOT NULL, CD_EST_DEC TEXT NOT NULL, "
    "CD_CEP_DEC TEXT NOT NULL, CD_TEL_DEC TEXT, CD_FAX_DEC TEXT, DC_EMAIL_DEC TEXT, "
    "PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC))",
    "CREATE INDEX IF NOT EXISTS declarante__i_declarantes_nm_rzsoc ON declarante (NM_RZSOC_DEC COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS servico_declarante (CD_CNPJ_CPF_DEC TEXT NOT NULL, "
    "CD_CCM_DEC TEXT NOT NULL, NR_SERV TEXT NOT NULL, PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV))",
    "CREATE INDEX IF NOT EXISTS servico_declarante__fk_serv_declarante_decla ON servico_declarante (CD_CNPJ_CPF_DEC, "
    "CD_CCM_DEC)",
    "CREATE INDEX IF NOT EXISTS servico_declarante__NR_SERV ON servico_declarante (NR_SERV)",
    "CREATE TABLE IF NOT EXISTS declaracao_servico (CD_CNPJ_CPF_DEC TEXT NOT NULL, "
    "CD_CCM_DEC TEXT NOT NULL, DT_MES TEXT NOT NULL, TP_REG_DS TEXT, PC_RED_ISS REAL, IN_GER_DS TEXT, "
    "IN_RET_DS TEXT, IN_TRANS_DS TEXT, CD_CPF_RESP TEXT, CD_RG_RESP TEXT, NM_RESP TEXT, DC_RESP TEXT, "
    "CD_TEL_RESP TEXT, DC_EMAIL_RESP TEXT, CD_CPF_RESP_ANT TEXT, CD_RG_RESP_ANT TEXT, "
    "PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES))",
    "CREATE INDEX IF NOT EXISTS declaracao_servico__i_decla_servico ON declaracao_servico (CD_CNPJ_CPF_DEC COLLATE NOCASE, "
    "CD_CCM_DEC COLLATE NOCASE, DT_MES COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS declaracao_servico__fk_declaracao_serv_decla ON declaracao_servico (CD_CNPJ_CPF_DEC, "
    "CD_CCM_DEC)",
    "CREATE TABLE IF NOT EXISTS dado_fiscal (CD_CNPJ_CPF_DEC TEXT NOT NULL, CD_CCM_DEC TEXT NOT NULL, "
    "DT_MES TEXT NOT NULL, TP_DF TEXT NOT NULL, NR_SERV TEXT NOT NULL, IN_MOV_DF TEXT, "
    "IN_REG_ESTIM TEXT, IN_DISP_DOC TEXT, PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, "
    "NR_SERV))",
    "CREATE INDEX IF NOT EXISTS dado_fiscal__NR_SERV ON dado_fiscal (NR_SERV)",
    "CREATE TABLE IF NOT EXISTS dado_fiscal_regime (CD_CNPJ_CPF_DEC TEXT NOT NULL, "
    "CD_CCM_DEC TEXT NOT NULL, DT_MES TEXT NOT NULL, TP_DF TEXT NOT NULL, NR_SERV TEXT NOT NULL, "
    "IN_REG_CONS_NF TEXT, DC_PROC_CONS_NF TEXT, IN_REG_ECF TEXT, DC_PROC_ECF TEXT, "
    "IN_REG_CCM_CENTRA TEXT, DC_PROC_CCM_CENTRA TEXT, CD_CCM_CENTRA TEXT, IN_REG_AUT TEXT, "
    "DC_PROC_AUT TEXT, PC_ISEN_ISS REAL, PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, "
    "NR_SERV))",
    "CREATE TABLE IF NOT EXISTS nf_emitida (CD_CNPJ_CPF_DEC TEXT NOT NULL, CD_CCM_DEC TEXT NOT NULL, "
    "TP_NF TEXT NOT NULL, TP_SERIE_NF TEXT NOT NULL, NR_NF INTEGER NOT NULL, DT_MES TEXT NOT NULL, "
    "TP_DF TEXT NOT NULL, NR_SERV TEXT NOT NULL, IN_SIT_NF TEXT NOT NULL, DT_EMIS_NF TEXT, VL_NF REAL, "
    "VL_DED_NF REAL, PC_ISS_NF REAL, VL_ISS_TOM REAL, CD_CNPJ_CPF_TOM TEXT, SG_ESTADO_NF TEXT, "
    "NM_MUNI_NF TEXT, DC_OBS_NF TEXT, IN_GUIMU_NF TEXT, PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, "
    "TP_SERIE_NF, NR_NF))",
    "CREATE INDEX IF NOT EXISTS nf_emitida__i_nf_emitida_dia_tipo_nf ON nf_emitida (CD_CNPJ_CPF_DEC COLLATE NOCASE, "
    "CD_CCM_DEC COLLATE NOCASE, DT_MES COLLATE NOCASE, TP_DF COLLATE NOCASE, NR_SERV COLLATE NOCASE, "
    "DT_EMIS_NF COLLATE NOCASE, TP_NF COLLATE NOCASE, TP_SERIE_NF COLLATE NOCASE, NR_NF COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS nf_emitida__fk_nf_emitida_dado_fisca ON nf_emitida (CD_CNPJ_CPF_DEC, "
    "CD_CCM_DEC, DT_MES, TP_DF, NR_SERV)",
    "CREATE INDEX IF NOT EXISTS nf_emitida__fk_nf_emitida_dado_fiscal ON nf_emitida (CD_CNPJ_CPF_DEC COLLATE NOCASE, "
    "CD_CCM_DEC COLLATE NOCASE, DT_MES COLLATE NOCASE, TP_DF COLLATE NOCASE, NR_SERV COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS nf_complemento (CD_CNPJ_CPF_DEC TEXT NOT NULL, CD_CCM_DEC TEXT NOT NULL, "
    "TP_NF TEXT NOT NULL, TP_SERIE_NF TEXT NOT NULL, NR_NF INTEGER NOT NULL, IN_COMPL_NF TEXT NOT NULL, "
    "NR_NF_FINAL INTEGER, DC_COMPL_NF TEXT, TP_ISEN_NF TEXT, PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC, "
    "TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF))",
    "CREATE TABLE IF NOT EXISTS deducao (CD_CNPJ_CPF_DEC TEXT NOT NULL, CD_CCM_DEC TEXT NOT NULL, "
    "TP_NF TEXT NOT NULL, TP_SERIE_NF TEXT NOT NULL, NR_NF INTEGER NOT NULL, CD_CNPJ_CPF_DED TEXT, "
    "NR_DOC_DED INTEGER NOT NULL, TP_DED TEXT NOT NULL, NM_RZSOC_DED TEXT NOT NULL, "
    "DT_EMIS_DED TEXT NOT NULL, VL_DOC_DED REAL, NM_MUNI_DED TEXT NOT NULL, VL_DED REAL, "
    "SG_ESTADO_DED TEXT, PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, "
    "CD_CNPJ_CPF_DED, NR_DOC_DED, TP_DED))",
    "CREATE INDEX IF NOT EXISTS deducao__i_cnpj_cpf_ded ON deducao (CD_CNPJ_CPF_DEC COLLATE NOCASE, "
    "CD_CCM_DEC COLLATE NOCASE, CD_CNPJ_CPF_DED COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS deducao__i_razao_ded ON deducao (CD_CNPJ_CPF_DEC COLLATE NOCASE, "
    "CD_CCM_DEC COLLATE NOCASE, NM_RZSOC_DED COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS deducao__i_deducao_dia_tipo_doc ON deducao (CD_CNPJ_CPF_DEC COLLATE NOCASE, "
    "CD_CCM_DEC COLLATE NOCASE, TP_NF COLLATE NOCASE, TP_SERIE_NF COLLATE NOCASE, NR_NF COLLATE NOCASE, "
    "TP_DED COLLATE NOCASE, DT_EMIS_DED COLLATE NOCASE, NR_DOC_DED COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS ingresso (CD_CNPJ_CPF_DEC TEXT NOT NULL, CD_CCM_DEC TEXT NOT NULL, "
    "NR_SEQ_ING INTEGER NOT NULL, DT_MES TEXT NOT NULL, TP_DF TEXT NOT NULL, NR_SERV TEXT NOT NULL, "
    "TP_ING TEXT NOT NULL, DT_ING TEXT NOT NULL, NR_INI_ING INTEGER NOT NULL, "
    "NR_FIM_ING INTEGER NOT NULL, QT_ING INTEGER, VL_ING REAL, PC_ISS_ING REAL, NR_GUIA_ING INTEGER, "
    "DC_OBS_ING TEXT, IN_GUIMU_ING TEXT, IN_SIT_ING TEXT, PRIMARY KEY (CD_CNPJ_CPF_DEC, NR_SEQ_ING))",
    "CREATE INDEX IF NOT EXISTS ingresso__fk_ingresso_dado_fiscal ON ingresso (CD_CNPJ_CPF_DEC, "
    "CD_CCM_DEC, DT_MES, TP_DF, NR_SERV)",
    "CREATE INDEX IF NOT EXISTS ingresso__i_ingresso_dia_tipo_ing ON ingresso (CD_CNPJ_CPF_DEC, "
    "CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, TP_ING, DT_ING, NR_INI_ING)",
    "CREATE TABLE IF NOT EXISTS documento_recebido (CD_CNPJ_CPF_DEC TEXT NOT NULL, "
    "CD_CCM_DEC TEXT NOT NULL, NR_SEQ_DOC INTEGER NOT NULL, DT_MES TEXT NOT NULL, TP_DF TEXT NOT NULL, "
    "NR_SERV TEXT NOT NULL, TP_DOC TEXT NOT NULL, TP_SERIE_DOC TEXT, NR_DOC INTEGER, "
    "DT_EMIS_DOC TEXT NOT NULL, VL_DOC REAL, NR_SERV_DOC TEXT, VL_BASE_DOC REAL, PC_ISS_RET REAL, "
    "CD_CNPJ_CPF_PRES TEXT, SG_ESTADO_DOC TEXT, NM_MUNI_DOC TEXT NOT NULL, DC_OBS_DOC TEXT, "
    "IN_GUIMU_DOC TEXT, PRIMARY KEY (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_DOC))",
    "CREATE INDEX IF NOT EXISTS documento_recebido__fk_docto_recebido_dado_f ON documento_recebido (CD_CNPJ_CPF_DEC, "
    "CD_CCM_DEC, DT_MES, TP_DF, NR_SERV)",
    "CREATE INDEX IF NOT EXISTS documento_recebido__i_docto_recebido_dia_tipo ON documento_recebido (CD_CNPJ_CPF_DEC COLLATE NOCASE, "
    "CD_CCM_DEC COLLATE NOCASE, DT_MES COLLATE NOCASE, TP_DF COLLATE NOCASE, NR_SERV COLLATE NOCASE, "
    "DT_EMIS_DOC COLLATE NOCASE, TP_DOC COLLATE NOCASE, TP_SERIE_DOC COLLATE NOCASE, "
    "NR_DOC COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS servico (NR_SERV TEXT NOT NULL, DC_SERV TEXT NOT NULL, "
    "TP_SERV TEXT NOT NULL, NR_SERV_RECOL TEXT NOT NULL, PRIMARY KEY (NR_SERV))",
    "CREATE TABLE IF NOT EXISTS servico_detalhe (NR_SERV TEXT NOT NULL, DT_INI_SERV TEXT NOT NULL, "
    "DT_FIM_SERV TEXT, DC_SERV TEXT NOT NULL, TP_SERV TEXT NOT NULL, NR_SERV_RECOL TEXT, "
    "PC_ISS_SERV REAL NOT NULL, TP_LIVRO_SERV TEXT NOT NULL, TP_INCID_SERV TEXT NOT NULL, "
    "DT_VENC_SERV INTEGER, IN_ISEN_SERV TEXT, PRIMARY KEY (NR_SERV, DT_INI_SERV))",
    "CREATE TABLE IF NOT EXISTS estado_municipio (SG_ESTADO TEXT, NM_MUNICIPIO TEXT)",
    "CREATE TABLE IF NOT EXISTS servico_1 (NR_SERV TEXT NOT NULL, DC_SERV TEXT, TP_SERV TEXT, "
    "NR_SERV_RECOL TEXT, PRIMARY KEY (NR_SERV))",
    "CREATE TABLE IF NOT EXISTS servico_detalhe_1 (NR_SERV TEXT NOT NULL, DT_INI_SERV TEXT NOT NULL, "
    "DT_FIM_SERV TEXT, DC_SERV TEXT, TP_SERV TEXT, NR_SERV_RECOL TEXT, PC_ISS_SERV REAL, "
    "TP_LIVRO_SERV TEXT, TP_INCID_SERV TEXT, DT_VENC_SERV INTEGER, IN_ISEN_SERV TEXT, "
    "PRIMARY KEY (NR_SERV, DT_INI_SERV))",
    "CREATE TABLE IF NOT EXISTS estado_municipio_1 (SG_ESTADO TEXT, NM_MUNICIPIO TEXT)",
};

// Layout 2 numbered new tickets and documents through an index on the number.
const char* const kLayout2[] = {
    "CREATE INDEX IF NOT EXISTS ingresso__i_ingresso_nr_seq_ing ON ingresso (NR_SEQ_ING)",
    "CREATE INDEX IF NOT EXISTS documento_recebido__i_docto_recebido_nr_seq_doc ON documento_recebido (NR_SEQ_DOC)",
};

// Layout 3 made every child table reference its owner: the clause each
// table's statement ended with.
const std::map<std::string, std::string>& ownerClauses() {
    // Each key list serves both as the child's columns and as the owner's referenced columns,
    // because a child names its owner's key columns the same way; the locals are rebuilt on every
    // call but only read the first time, when the static map below is filled.
    const std::string declarante = "(CD_CNPJ_CPF_DEC, CD_CCM_DEC)";
    const std::string mes = "(CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES)";
    const std::string servico = "(CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV)";
    const std::string nota = "(CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF)";
    // A function-local static is built once, on the first call, and every later call returns the
    // same map; keys are table names exactly as tableOf extracts them.
    static const std::map<std::string, std::string> clauses = {
        {"servico_declarante", "FOREIGN KEY " + declarante + " REFERENCES declarante " + declarante},
        {"declaracao_servico", "FOREIGN KEY " + declarante + " REFERENCES declarante " + declarante},
        {"dado_fiscal", "FOREIGN KEY " + mes + " REFERENCES declaracao_servico " + mes},
        {"dado_fiscal_regime", "FOREIGN KEY " + servico + " REFERENCES dado_fiscal " + servico},
        {"nf_emitida", "FOREIGN KEY " + servico + " REFERENCES dado_fiscal " + servico},
        {"ingresso", "FOREIGN KEY " + servico + " REFERENCES dado_fiscal " + servico},
        {"documento_recebido", "FOREIGN KEY " + servico + " REFERENCES dado_fiscal " + servico},
        {"nf_complemento", "FOREIGN KEY " + nota + " REFERENCES nf_emitida " + nota},
        {"deducao", "FOREIGN KEY " + nota + " REFERENCES nf_emitida " + nota},
    };
    // Returning a reference is valid for the program's life because the map is static.
    return clauses;
}

// Layout 4: an invoice's complements and deductions follow its corrected key.
bool followsInvoiceKey(const std::string& table) { return table == "nf_complemento" || table == "deducao"; }

// Layout 5: a month's invoices in key order.
const char* const kLayout5[] = {
    "CREATE INDEX IF NOT EXISTS nf_emitida__i_nf_emitida_mes_numero ON nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, "
    "DT_MES, TP_DF, NR_SERV, TP_NF, TP_SERIE_NF, NR_NF)",
};

// Layout 6: a month's tickets and documents in sequence.
const char* const kLayout6[] = {
    "CREATE INDEX IF NOT EXISTS ingresso__i_ingresso_mes_seq ON ingresso (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, "
    "TP_DF, NR_SERV, NR_SEQ_ING)",
    "CREATE INDEX IF NOT EXISTS documento_recebido__i_docto_recebido_mes_seq ON documento_recebido "
    "(CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, NR_SEQ_DOC)",
};

// Returns the table name of a CREATE TABLE statement, e.g. "CREATE TABLE IF NOT EXISTS declarante
// (CD_..." gives "declarante", and an empty string for any other statement (the indexes), which
// matches no key in ownerClauses; rfind with position 0 is a starts-with test, and the name ends
// at the first space after the prefix.
std::string tableOf(const std::string& statement) {
    const std::string prefix = "CREATE TABLE IF NOT EXISTS ";
    if (statement.rfind(prefix, 0) != 0) return {};
    return statement.substr(prefix.size(), statement.find(' ', prefix.size()) - prefix.size());
}

// Layouts are cumulative: layout 6 is layout 1's tables with layouts 3 and 4's clauses plus the
// indexes of layouts 2, 5 and 6. Layouts 3 and 4 change table statements only and add no
// statements of their own.
std::vector<std::string> statementsOf(int layout) {
    std::vector<std::string> statements;
    for (const char* s : kLayout1) {
        std::string statement = s;
        const std::string table = tableOf(statement);
        // The lookup runs for every statement, but a clause is added only from layout 3 on and
        // only to tables in the map; declarante, servico, servico_detalhe, estado_municipio and
        // the _1 tables stay as in layout 1.
        if (auto it = ownerClauses().find(table); layout >= 3 && it != ownerClauses().end()) {
            std::string clause = ", " + it->second;
            // Only nf_complemento and deducao get the cascade, so from layout 4 a change to an
            // invoice's key columns is carried to its complements and deductions.
            if (layout >= 4 && followsInvoiceKey(table)) clause += " ON UPDATE CASCADE";
            // The clause goes just before the statement's last character, the parenthesis closing
            // the column list, e.g. "...NR_SERV))" becomes "...NR_SERV), FOREIGN KEY (...)
            // REFERENCES declarante (...))"; this relies on every table statement in kLayout1
            // ending with that parenthesis.
            statement.insert(statement.size() - 1, clause);
        }
        statements.push_back(statement);
    }
    // The appended index lists follow their layout order; each uses IF NOT EXISTS and indexes
    // tables already created above.
    if (layout >= 2) statements.insert(statements.end(), std::begin(kLayout2), std::end(kLayout2));
    if (layout >= 5) statements.insert(statements.end(), std::begin(kLayout5), std::end(kLayout5));
    if (layout >= 6) statements.insert(statements.end(), std::begin(kLayout6), std::end(kLayout6));
    return statements;
}

}  // namespace

// A layout outside 1 to 6 is rejected with logic_error before the file is opened. Every statement
// uses IF NOT EXISTS, so a table or index already at `file` under the same name is left as it is.
void makeStoreOfLayout(const std::string& file, int layout, bool numbered) {
    if (layout < 1 || layout > 6) throw std::logic_error("no layout " + std::to_string(layout));
    Database db(file, true);
    // All the statements and the user_version stamp are committed together by the single commit at
    // the end.
    Transaction tx(db);
    for (const auto& statement : statementsOf(layout)) db.exec(statement);
    if (numbered) db.exec("PRAGMA user_version = " + std::to_string(layout));
    tx.commit();
}

// Every row comes after any row it references: reference tables, declarant, its service code, the
// month, the month's three declared services ('N' 17141, 'I' 12021, 'D' 0), the regime, then the
// invoice ('NFS', 'A', 1) with its complement and deduction, the ticket under 'I' and the document
// under 'D'. That keeps the order valid under layout 3's owner clauses. The inserts name only
// columns layout 1 already had, so they fit a store of any layout.
void addRowsOfEveryKind(Database& db) {
    const char* const rows[] = {
        "INSERT INTO estado_municipio VALUES ('SP', 'CAMPINAS')",
        "INSERT INTO servico VALUES ('17141', 'CONSULTORIA', 'N', '90010')",
        "INSERT INTO servico_detalhe (NR_SERV, DT_INI_SERV, DC_SERV, TP_SERV, NR_SERV_RECOL, PC_ISS_SERV, "
        "TP_LIVRO_SERV, TP_INCID_SERV) VALUES ('17141', '2003-08-01', 'CONSULTORIA', 'N', '90010', 5, '01', '1')",
        "INSERT INTO declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_DEC, NM_RZSOC_DEC, CD_LOGR_DEC, NM_LOGR_DEC, "
        "NR_LOGR_DEC, NM_BAIR_DEC, NM_MUNI_DEC, CD_EST_DEC, CD_CEP_DEC) VALUES ('11222333000181', '12345679', '1', "
        "'EMPRESA ÁGUA ROXA', 'RUA', 'DAS FLORES', 10, 'CENTRO', 'ÁGUA ROXA', 'ZR', '01001000')",
        "INSERT INTO servico_declarante VALUES ('11222333000181', '12345679', '17141')",
        "INSERT INTO declaracao_servico (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_REG_DS, NM_RESP) VALUES "
        "('11222333000181', '12345679', '2006-06-01', 'N', 'MARIA')",
        "INSERT INTO dado_fiscal (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_MOV_DF, IN_REG_ESTIM) "
        "VALUES ('11222333000181', '12345679', '2006-06-01', 'N', '17141', 'S', 'N'), "
        "('11222333000181', '12345679', '2006-06-01', 'I', '12021', 'S', 'N'), "
        "('11222333000181', '12345679', '2006-06-01', 'D', '0', 'S', 'N')",
        "INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF, "
        "PC_ISEN_ISS) VALUES ('11222333000181', '12345679', '2006-06-01', 'N', '17141', 'N', 30)",
        "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
        "IN_SIT_NF, DT_EMIS_NF, VL_NF, VL_DED_NF, PC_ISS_NF) VALUES ('11222333000181', '12345679', 'NFS', 'A', 1, "
        "'2006-06-01', 'N', '17141', 'T', '2006-06-05', 1000.5, 600, 5)",
        "INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF, "
        "DC_COMPL_NF) VALUES ('11222333000181', '12345679', 'NFS', 'A', 1, 'NFEXT', 'LIVRO 2')",
        "INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, CD_CNPJ_CPF_DED, NR_DOC_DED, "
        "TP_DED, NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED, VL_DED, SG_ESTADO_DED) VALUES "
        "('11222333000181', '12345679', 'NFS', 'A', 1, '11444777000161', 15, 'E', 'CONSTRUTORA ALFA', "
        "'2006-06-02', 1000, 'CAMPINAS', 600, 'SP')",
        "INSERT INTO ingresso (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_ING, DT_MES, TP_DF, NR_SERV, TP_ING, DT_ING, "
        "NR_INI_ING, NR_FIM_ING, QT_ING) VALUES ('11222333000181', '12345679', 1, '2006-06-01', 'I', '12021', 'H', "
        "'2006-06-01', 1, 500, 500)",
        "INSERT INTO documento_recebido (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_DOC, DT_MES, TP_DF, NR_SERV, TP_DOC, "
        "TP_SERIE_DOC, NR_DOC, DT_EMIS_DOC, VL_DOC, NM_MUNI_DOC) VALUES ('11222333000181', '12345679', 1, "
        "'2006-06-01', 'D', '0', 'NFS', 'A', 15, '2006-06-10', 1000, 'ÁGUA ROXA')",
    };
    // All rows are inserted within one transaction and committed together.
    Transaction tx(db);
    for (const char* row : rows) db.exec(row);
    tx.commit();
}

// Each row becomes "table|column=value|..." in the statement's column order, with NULL written as
// "null", e.g. "estado_municipio|SG_ESTADO=SP|NM_MUNICIPIO=CAMPINAS". Tables come in name order
// and each table's lines are sorted, so the text does not depend on the order the store returns
// rows in. A stored text "null" and a NULL read the same.
std::string rowsOf(Database& db) {
    std::vector<std::string> tables;
    {
        // The braces end this listing statement's life before the per-table reads start.
        auto st = db.prepared("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (st->step()) tables.push_back(st->column(0).asString());
    }
    std::string text;
    for (const auto& table : tables) {
        std::vector<std::string> rows;
        // The table name is taken from sqlite_master and joined unquoted into the query; SELECT *
        // returns all of the table's columns.
        Statement st(db, "SELECT * FROM " + table);
        while (st.step()) {
            std::string row = table;
            // The line starts with the table name, so lines of different tables never mix after
            // sorting.
            for (int i = 0; i < st.columnCount(); ++i)
                row += "|" + st.columnName(i) + "=" + (st.column(i).isNull() ? "null" : st.column(i).asString());
            rows.push_back(row + "\n");
        }
        // Lines are sorted as whole strings, which orders a table's rows by their first column's
        // text, then the next.
        std::sort(rows.begin(), rows.end());
        for (const auto& r : rows) text += r;
    }
    return text;
}

// Lists every sqlite_master entry ordered by type then name, one line each, e.g. "index
// declarante__i_declarantes_nm_rzsoc on declarante: CREATE INDEX ...". SQLite's own primary-key
// indexes have a NULL sql and are written as "(automatic)". Layout 3's clauses are part of a
// table's statement text, so they show up here.
std::string schemaOf(Database& db) {
    std::string text;
    auto st = db.prepared("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    while (st->step())
        text += st->column(0).asString() + " " + st->column(1).asString() + " on " + st->column(2).asString() + ": " +
                (st->column(3).isNull() ? "(automatic)" : st->column(3).asString()) + "\n";
    return text;
}

}  // namespace zim::test
