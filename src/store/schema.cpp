/*
 * Builds the store's table definitions once per run from small field helpers and turns them into
 * SQLite statements. buildTables lists every table with its fields, primary key and indexes.
 * schemaTables caches that list in a function-local static, and tableDef, TableDef::field and
 * TableDef::index search it by exact name. Parent links live apart in foreignKeysOf, which
 * createTableSql reads while writing each CREATE TABLE. createSchema runs the table and index
 * statements and sets user_version inside one transaction, and schemaComplete checks sqlite_master
 * for the same names, skipping the update tables unless asked.
 */
#include "store/schema.h"

#include <map>
#include <stdexcept>

#include "store/database.h"

namespace zim {

namespace {

// kMaxNumber is the largest eight-digit whole number; kMaxMoney has nine integer digits and two
// decimals. Both become FieldDef::maximum through the helpers below.
constexpr double kMaxNumber = 99999999;
constexpr double kMaxMoney = 999999999.99;

// Each maker fixes the FieldType and leaves the width at 0 except for text. Only money gets a
// default maximum (kMaxMoney). autoinc always gets kMaxNumber and is never marked required, yet
// createTableSql still makes it NOT NULL.
FieldDef text(std::string n, int w, Required r = Required::No) { return {std::move(n), FieldType::Text, w, r, {}}; }
FieldDef integer(std::string n, Required r = Required::No, std::optional<double> max = {}) {
    return {std::move(n), FieldType::Integer, 0, r, max};
}
FieldDef autoinc(std::string n) { return {std::move(n), FieldType::AutoInc, 0, Required::No, kMaxNumber}; }
FieldDef date(std::string n, Required r = Required::No) { return {std::move(n), FieldType::Date, 0, r, {}}; }
FieldDef money(std::string n, Required r = Required::No, std::optional<double> max = kMaxMoney) {
    return {std::move(n), FieldType::Money, 0, r, max};
}
FieldDef real(std::string n, Required r = Required::No, std::optional<double> max = {}) {
    return {std::move(n), FieldType::Real, 0, r, max};
}

// Short names for the requiredness flags keep the long field lists below readable; Required::No is
// written out in full.
const Required Y = Required::Yes;
const Required P = Required::Post;

// Every declarant table starts with these two required fields in this order, and the primary keys,
// indexes and foreign keys below name them.
std::vector<FieldDef> declarantKey() { return {text("CD_CNPJ_CPF_DEC", 14, Y), text("CD_CCM_DEC", 8, Y)}; }

// Returns the declarant key followed by `rest`, so the key fields always come first in the table's
// columns.
std::vector<FieldDef> withKey(std::vector<FieldDef> rest) {
    auto f = declarantKey();
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

// kFiveKeys identifies one declared service of one month, the dado_fiscal row, and is the link its
// child tables use. kInvoiceKey identifies one issued invoice within a declarant.
const std::vector<std::string> kFiveKeys = {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES", "TP_DF", "NR_SERV"};
const std::vector<std::string> kInvoiceKey = {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "TP_NF", "TP_SERIE_NF", "NR_NF"};

// Returns a followed by b. Both are taken by value, so the caller's vectors are left unchanged.
// Example: plus(kFiveKeys, {"NR_SEQ_ING"}) gives six names.
std::vector<std::string> plus(std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The same list serves the reference table (req = Y) and its update copy (req = No). NR_SERV stays
// required in both because it is the primary key.
std::vector<FieldDef> servicoFields(Required req) {
    return {text("NR_SERV", 5, Y), text("DC_SERV", 255, req), text("TP_SERV", 1, req), text("NR_SERV_RECOL", 5, req)};
}

// Same pattern as servicoFields: the key pair NR_SERV, DT_INI_SERV is always required, while
// DT_FIM_SERV, NR_SERV_RECOL, DT_VENC_SERV and IN_ISEN_SERV are optional in both uses.
std::vector<FieldDef> servicoDetalheFields(Required req) {
    return {text("NR_SERV", 5, Y),        date("DT_INI_SERV", Y),      date("DT_FIM_SERV"),
            text("DC_SERV", 255, req),    text("TP_SERV", 1, req),     text("NR_SERV_RECOL", 5),
            real("PC_ISS_SERV", req),     text("TP_LIVRO_SERV", 2, req), text("TP_INCID_SERV", 1, req),
            integer("DT_VENC_SERV"),      text("IN_ISEN_SERV", 1)};
}

// createSchema and schemaComplete walk this list in order, and schemaTables promises declarant
// tables first, then reference tables, then update tables.
std::vector<TableDef> buildTables() {
    std::vector<TableDef> t;
    // The trailing true makes the company-name index case-insensitive, so names are ordered and
    // found regardless of letter case.
    t.push_back({"declarante", "declarante.db",
                 withKey({text("TP_DEC", 1, Y), text("NM_RZSOC_DEC", 100, Y), text("NM_FANT_DEC", 50),
                          text("CD_LOGR_DEC", 20, Y), text("NM_LOGR_DEC", 100, Y),
                          integer("NR_LOGR_DEC", Y, kMaxNumber), text("DC_CLOGR_DEC", 20),
                          text("NM_BAIR_DEC", 50, Y), text("NM_MUNI_DEC", 50, Y), text("CD_EST_DEC", 2, Y),
                          text("CD_CEP_DEC", 8, Y), text("CD_TEL_DEC", 20), text("CD_FAX_DEC", 20),
                          text("DC_EMAIL_DEC", 100)}),
                 {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"},
                 {{"i_declarantes_nm_rzsoc", {"NM_RZSOC_DEC"}, true}}});
    // Index names here that start with fk_ are plain indexes. The actual FOREIGN KEY clauses come
    // only from foreignKeysOf.
    t.push_back({"servico_declarante", "servico_declarante.db", withKey({text("NR_SERV", 5, Y)}),
                 {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "NR_SERV"},
                 {{"fk_serv_declarante_decla", {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}}, {"NR_SERV", {"NR_SERV"}}}});
    // Percentages such as PC_RED_ISS are reals capped at 100.
    t.push_back({"declaracao_servico", "declaracao_servico.DB",
                 withKey({date("DT_MES", Y), text("TP_REG_DS", 1), real("PC_RED_ISS", Required::No, 100),
                          text("IN_GER_DS", 1), text("IN_RET_DS", 1), text("IN_TRANS_DS", 1),
                          text("CD_CPF_RESP", 11), text("CD_RG_RESP", 14), text("NM_RESP", 100),
                          text("DC_RESP", 20), text("CD_TEL_RESP", 20), text("DC_EMAIL_RESP", 100),
                          text("CD_CPF_RESP_ANT", 11), text("CD_RG_RESP_ANT", 14)}),
                 {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"},
                 {{"i_decla_servico", {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"}, true},
                  {"fk_declaracao_serv_decla", {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}}}});
    // IN_MOV_DF and IN_REG_ESTIM use Post, so the SQLite column accepts null even though they must
    // be filled when posted.
    t.push_back({"dado_fiscal", "dado_fiscal.DB",
                 withKey({date("DT_MES", Y), text("TP_DF", 1, Y), text("NR_SERV", 5, Y), text("IN_MOV_DF", 1, P),
                          text("IN_REG_ESTIM", 1, P), text("IN_DISP_DOC", 1)}),
                 kFiveKeys,
                 {{"NR_SERV", {"NR_SERV"}}}});
    t.push_back({"dado_fiscal_regime", "dado_fiscal_regime.DB",
                 withKey({date("DT_MES", Y), text("TP_DF", 1, Y), text("NR_SERV", 5, Y),
                          text("IN_REG_CONS_NF", 1, P), text("DC_PROC_CONS_NF", 20), text("IN_REG_ECF", 1),
                          text("DC_PROC_ECF", 20), text("IN_REG_CCM_CENTRA", 1), text("DC_PROC_CCM_CENTRA", 20),
                          text("CD_CCM_CENTRA", 8), text("IN_REG_AUT", 1), text("DC_PROC_AUT", 20),
                          real("PC_ISEN_ISS", Required::No, 100)}),
                 kFiveKeys,
                 {}});
    // The primary key is the invoice itself (type, series, number within the declarant), not the
    // month. Month, service and type are ordinary fields tied to dado_fiscal through
    // foreignKeysOf, and two indexes cover kFiveKeys, one case-sensitive and one case-insensitive.
    t.push_back({"nf_emitida", "nf_emitida.db",
                 withKey({text("TP_NF", 5, Y), text("TP_SERIE_NF", 5, Y), integer("NR_NF", Y, kMaxNumber),
                          date("DT_MES", Y), text("TP_DF", 1, Y), text("NR_SERV", 5, Y), text("IN_SIT_NF", 1, Y),
                          date("DT_EMIS_NF"), money("VL_NF"), money("VL_DED_NF"), real("PC_ISS_NF", P, 100),
                          money("VL_ISS_TOM", P), text("CD_CNPJ_CPF_TOM", 14), text("SG_ESTADO_NF", 2),
                          text("NM_MUNI_NF", 50), text("DC_OBS_NF", 200), text("IN_GUIMU_NF", 1)}),
                 kInvoiceKey,
                 {{"i_nf_emitida_dia_tipo_nf",
                   plus(kFiveKeys, {"DT_EMIS_NF", "TP_NF", "TP_SERIE_NF", "NR_NF"}), true},
                  {"fk_nf_emitida_dado_fisca", kFiveKeys},
                  {"fk_nf_emitida_dado_fiscal", kFiveKeys, true},
                  // A month's invoices of one service in key order, as the
                  // declaration file lists them, without a sort.
                  {"i_nf_emitida_mes_numero", plus(kFiveKeys, {"TP_NF", "TP_SERIE_NF", "NR_NF"})}}});
    // Keyed by the invoice plus IN_COMPL_NF, so one invoice holds at most one row per complement
    // kind. Its link to nf_emitida cascades key corrections.
    t.push_back({"nf_complemento", "nf_complemento.db",
                 withKey({text("TP_NF", 5, Y), text("TP_SERIE_NF", 5, Y), integer("NR_NF", Y, kMaxNumber),
                          text("IN_COMPL_NF", 5, Y), integer("NR_NF_FINAL", Required::No, kMaxNumber),
                          text("DC_COMPL_NF", 100), text("TP_ISEN_NF", 5)}),
                 plus(kInvoiceKey, {"IN_COMPL_NF"}),
                 {}});
    // VL_DED allows one more integer digit than kMaxMoney. The key lets one invoice carry several
    // deduction documents, told apart by CNPJ/CPF, number and type.
    t.push_back({"deducao", "deducao.DB",
                 withKey({text("TP_NF", 5, Y), text("TP_SERIE_NF", 5, Y), integer("NR_NF", Y, kMaxNumber),
                          text("CD_CNPJ_CPF_DED", 14), integer("NR_DOC_DED", Y, kMaxNumber), text("TP_DED", 1, Y),
                          text("NM_RZSOC_DED", 100, Y), date("DT_EMIS_DED", Y), money("VL_DOC_DED", P),
                          text("NM_MUNI_DED", 50, Y), money("VL_DED", Required::No, 9999999999.99),
                          text("SG_ESTADO_DED", 2)}),
                 plus(kInvoiceKey, {"CD_CNPJ_CPF_DED", "NR_DOC_DED", "TP_DED"}),
                 {{"i_cnpj_cpf_ded", {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "CD_CNPJ_CPF_DED"}, true},
                  {"i_razao_ded", {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "NM_RZSOC_DED"}, true},
                  {"i_deducao_dia_tipo_doc", plus(kInvoiceKey, {"TP_DED", "DT_EMIS_DED", "NR_DOC_DED"}), true}}});
    // The row number identifies a ticket within a declarant; the links to the
    // declared service use all five key fields, the CCM included. The store
    // numbers a new row as the largest number plus one: the index on the
    // number alone makes that one seek instead of a pass over the table (the
    // same for NR_SEQ_DOC below).
    t.push_back({"ingresso", "ingresso.db",
                 withKey({autoinc("NR_SEQ_ING"), date("DT_MES", Y), text("TP_DF", 1, Y), text("NR_SERV", 5, Y),
                          text("TP_ING", 1, Y), date("DT_ING", Y), integer("NR_INI_ING", Y, kMaxNumber),
                          integer("NR_FIM_ING", Y, kMaxNumber), integer("QT_ING", P, kMaxNumber),
                          money("VL_ING", Required::No, 9999999999.99), real("PC_ISS_ING", P, 100),
                          integer("NR_GUIA_ING", Required::No, kMaxNumber), text("DC_OBS_ING", 200),
                          text("IN_GUIMU_ING", 1), text("IN_SIT_ING", 1)}),
                 {"CD_CNPJ_CPF_DEC", "NR_SEQ_ING"},
                 {{"fk_ingresso_dado_fiscal", kFiveKeys},
                  {"i_ingresso_dia_tipo_ing", plus(kFiveKeys, {"TP_ING", "DT_ING", "NR_INI_ING"})},
                  {"i_ingresso_nr_seq_ing", {"NR_SEQ_ING"}, false},
                  // A month's tickets of one service in sequence, as the
                  // declaration file lists them, without walking other months.
                  {"i_ingresso_mes_seq", plus(kFiveKeys, {"NR_SEQ_ING"})}}});
    // Unlike ingresso, the primary key includes the CCM, so NR_SEQ_DOC numbers documents within
    // one declarant pair.
    t.push_back({"documento_recebido", "documento_recebido.DB",
                 withKey({autoinc("NR_SEQ_DOC"), date("DT_MES", Y), text("TP_DF", 1, Y), text("NR_SERV", 5, Y),
                          text("TP_DOC", 5, Y), text("TP_SERIE_DOC", 5), integer("NR_DOC", Required::No, kMaxNumber),
                          date("DT_EMIS_DOC", Y), money("VL_DOC", P), text("NR_SERV_DOC", 5), money("VL_BASE_DOC"),
                          real("PC_ISS_RET", P, 100), text("CD_CNPJ_CPF_PRES", 14), text("SG_ESTADO_DOC", 2),
                          text("NM_MUNI_DOC", 50, Y), text("DC_OBS_DOC", 200), text("IN_GUIMU_DOC", 1)}),
                 {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "NR_SEQ_DOC"},
                 {{"fk_docto_recebido_dado_f", kFiveKeys},
                  {"i_docto_recebido_dia_tipo", plus(kFiveKeys, {"DT_EMIS_DOC", "TP_DOC", "TP_SERIE_DOC", "NR_DOC"}),
                   true},
                  {"i_docto_recebido_nr_seq_doc", {"NR_SEQ_DOC"}, false},
                  {"i_docto_recebido_mes_seq", plus(kFiveKeys, {"NR_SEQ_DOC"})}}});
    // Reference tables. estado_municipio has an empty primary key, so createTableSql emits no
    // PRIMARY KEY clause for it.
    t.push_back({"servico", "servico.db", servicoFields(Y), {"NR_SERV"}, {}});
    t.push_back({"servico_detalhe", "servico_detalhe.DB", servicoDetalheFields(Y), {"NR_SERV", "DT_INI_SERV"}, {}});
    t.push_back({"estado_municipio", "estado_municipio.DB", {text("SG_ESTADO", 2), text("NM_MUNICIPIO", 50)}, {}, {}});
    // Update tables: newer versions of the reference tables, placed in the data
    // folder by an installation and copied at start-up.
    t.push_back({"servico_1", "servico_1.DB", servicoFields(Required::No), {"NR_SERV"}, {}});
    // The update copy keeps the same primary key as servico_detalhe but relaxes every non-key
    // field to optional.
    t.push_back({"servico_detalhe_1", "servico_detalhe_1.DB", servicoDetalheFields(Required::No),
                 {"NR_SERV", "DT_INI_SERV"}, {}});
    // Identical in shape to estado_municipio, with no key.
    t.push_back({"estado_municipio_1", "estado_municipio_1.DB", {text("SG_ESTADO", 2), text("NM_MUNICIPIO", 50)},
                 {}, {}});
    return t;
}

// Date falls to the default and is stored as TEXT like Text. Money and Real share REAL, and
// AutoInc shares INTEGER.
std::string sqlType(FieldType t) {
    switch (t) {
        case FieldType::Integer:
        case FieldType::AutoInc: return "INTEGER";
        case FieldType::Money:
        case FieldType::Real: return "REAL";
        default: return "TEXT";
    }
}

// Joins names with ", ". With nocase set, each name gets COLLATE NOCASE, which in an index makes
// that column compare without case. Example: {"A","B"} with true gives "A COLLATE NOCASE, B
// COLLATE NOCASE".
std::string columnList(const std::vector<std::string>& fields, bool nocase) {
    std::string s;
    for (const auto& f : fields) {
        if (!s.empty()) s += ", ";
        s += f + (nocase ? " COLLATE NOCASE" : "");
    }
    return s;
}

// Example: servico gives CREATE TABLE IF NOT EXISTS servico (NR_SERV TEXT NOT NULL, DC_SERV TEXT
// NOT NULL, TP_SERV TEXT NOT NULL, NR_SERV_RECOL TEXT NOT NULL, PRIMARY KEY (NR_SERV)).
std::string createTableSql(const TableDef& t) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + t.name + " (";
    bool first = true;
    for (const auto& f : t.fields) {
        if (!first) sql += ", ";
        first = false;
        sql += f.name + " " + sqlType(f.type);
        // Only Yes and AutoInc become NOT NULL. Post fields stay nullable in the table, and Text
        // widths and maximums are not written into the SQL.
        if (f.required == Required::Yes || f.type == FieldType::AutoInc) sql += " NOT NULL";
    }
    if (!t.primaryKey.empty()) sql += ", PRIMARY KEY (" + columnList(t.primaryKey, false) + ")";
    // The same column list is used on both sides, following the ForeignKeyDef rule that the
    // child's fields equal the parent's key field for field.
    for (const auto& fk : foreignKeysOf(t.name))
        sql += ", FOREIGN KEY (" + columnList(fk.fields, false) + ") REFERENCES " + fk.parent + " (" +
               columnList(fk.fields, false) + ")" + (fk.followsOwnerKey ? " ON UPDATE CASCADE" : "");
    return sql + ")";
}

}  // namespace

// Linear search by exact, case-sensitive name; returns nullptr when absent. For definitions from
// schemaTables, the pointer stays valid for the rest of the run.
const FieldDef* TableDef::field(const std::string& fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

// Same search as field, over the table's indexes.
const IndexDef* TableDef::index(const std::string& indexName) const {
    for (const auto& i : indexes)
        if (i.name == indexName) return &i;
    return nullptr;
}

// The map and its vectors are built on the first call and then kept. Tables not in the map, such
// as declarante and the reference tables, get the shared empty vector.
const std::vector<ForeignKeyDef>& foreignKeysOf(const std::string& table) {
    static const std::vector<std::string> kDeclarant = {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"};
    static const std::vector<std::string> kMonth = plus(kDeclarant, {"DT_MES"});
    static const std::map<std::string, std::vector<ForeignKeyDef>> keys = {
        {"servico_declarante", {{kDeclarant, "declarante"}}},
        {"declaracao_servico", {{kDeclarant, "declarante"}}},
        {"dado_fiscal", {{kMonth, "declaracao_servico"}}},
        {"dado_fiscal_regime", {{kFiveKeys, "dado_fiscal"}}},
        {"nf_emitida", {{kFiveKeys, "dado_fiscal"}}},
        {"ingresso", {{kFiveKeys, "dado_fiscal"}}},
        {"documento_recebido", {{kFiveKeys, "dado_fiscal"}}},
        {"nf_complemento", {{kInvoiceKey, "nf_emitida", true}}},
        {"deducao", {{kInvoiceKey, "nf_emitida", true}}},
    };
    static const std::vector<ForeignKeyDef> none;
    auto it = keys.find(table);
    return it == keys.end() ? none : it->second;
}

// The static is built once, on first use; C++ guarantees a single initialization even with
// concurrent first calls.
const std::vector<TableDef>& schemaTables() {
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

// Throws logic_error for any name not in the schema, so a misspelled table name fails at once.
const TableDef& tableDef(const std::string& name) {
    for (const auto& t : schemaTables())
        if (t.name == name) return t;
    throw std::logic_error("unknown table " + name);
}

// The same ten names in the same order as buildTables lists them. A new declarant table has to be
// added in both places.
const std::vector<std::string>& declarantTables() {
    static const std::vector<std::string> names = {
        "declarante", "servico_declarante", "declaracao_servico", "dado_fiscal", "dado_fiscal_regime",
        "nf_emitida", "nf_complemento", "deducao", "ingresso", "documento_recebido"};
    return names;
}

// Must name the same three tables buildTables puts last. createSchema and schemaComplete skip them
// unless withUpdateTables is set.
bool isUpdateTable(const std::string& name) {
    return name == "servico_1" || name == "servico_detalhe_1" || name == "estado_municipio_1";
}

// Example: index i_nf_emitida_mes_numero of nf_emitida becomes
// nf_emitida__i_nf_emitida_mes_numero.
static std::string indexName(const TableDef& t, const IndexDef& i) { return t.name + "__" + i.name; }

// Stops at the first missing table or index. It checks names only, not columns or user_version, so
// a table with an older layout counts as present.
bool schemaComplete(Database& db, bool withUpdateTables) {
    auto present = [&](const char* type, const std::string& name) {
        // sqlite_master has a row only for an existing object of that type and name, so the object
        // is present when SELECT 1 yields 1.
        return db.scalar("SELECT 1 FROM sqlite_master WHERE type=? AND name=?", {std::string(type), name}).asInt() == 1;
    };
    for (const auto& t : schemaTables()) {
        if (isUpdateTable(t.name) && !withUpdateTables) continue;
        if (!present("table", t.name)) return false;
        for (const auto& i : t.indexes)
            if (!present("index", indexName(t, i))) return false;
    }
    return true;
}

void createSchema(Database& db, bool withUpdateTables) {
    // Every statement runs inside tx, and commit comes after user_version, so the version number
    // is written together with the tables.
    Transaction tx(db);
    for (const auto& t : schemaTables()) {
        if (isUpdateTable(t.name) && !withUpdateTables) continue;
        // IF NOT EXISTS lets this run on a store that already has some tables; only the missing
        // ones are made.
        db.exec(createTableSql(t));
        // Index names are per database in SQLite, so they carry the table name.
        for (const auto& i : t.indexes)
            db.exec("CREATE INDEX IF NOT EXISTS " + indexName(t, i) + " ON " + t.name + " (" +
                    columnList(i.fields, i.caseInsensitive) + ")");
    }
    // user_version records which layout the store has; migrations compare stores against this
    // number.
    db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    tx.commit();
}

}  // namespace zim
