#include "store/migrations.h"

#include "store/database.h"
#include "store/schema.h"

namespace zim {

namespace {

// What each migration adds is written out here as it was when it was made,
// not taken from the definitions in schema.cpp, which go on changing.

bool hasIndex(Database& db, const std::string& name) {
    return db.scalar("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {name}).asInt() == 1;
}

// The index statements of layout 2, 5 and 6, as a new store of that layout
// had them (its name, table and fields).
struct Index {
    const char* name;
    const char* sql;
};

std::function<void(Database&)> createIndexes(std::vector<Index> indexes) {
    return [indexes](Database& db) {
        for (const auto& i : indexes) db.exec(i.sql);
    };
}

std::function<bool(Database&)> indexesFound(std::vector<Index> indexes) {
    return [indexes](Database& db) {
        for (const auto& i : indexes)
            if (!hasIndex(db, i.name)) return false;
        return true;
    };
}

// The fields that link a child to its owner, as each layout named them.
constexpr const char* kDeclarante = "CD_CNPJ_CPF_DEC, CD_CCM_DEC";
constexpr const char* kMes = "CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES";
constexpr const char* kServicoDeclarado = "CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV";
constexpr const char* kNota = "CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF";

struct OwnerLink {
    const char* table;
    const char* fields;
    const char* parent;
    std::string clause() const {
        return std::string("FOREIGN KEY (") + fields + ") REFERENCES " + parent + " (" + fields + ")";
    }
};

// Layout 3's links, masters first, so that an owner left out takes its own
// rows with it further down.
const std::vector<OwnerLink>& ownerLinks() {
    static const std::vector<OwnerLink> links = {
        {"servico_declarante", kDeclarante, "declarante"},
        {"declaracao_servico", kDeclarante, "declarante"},
        {"dado_fiscal", kMes, "declaracao_servico"},
        {"dado_fiscal_regime", kServicoDeclarado, "dado_fiscal"},
        {"nf_emitida", kServicoDeclarado, "dado_fiscal"},
        {"nf_complemento", kNota, "nf_emitida"},
        {"deducao", kNota, "nf_emitida"},
        {"ingresso", kServicoDeclarado, "dado_fiscal"},
        {"documento_recebido", kServicoDeclarado, "dado_fiscal"},
    };
    return links;
}

std::string tableStatement(Database& db, const std::string& table) {
    const Value sql = db.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    if (sql.isNull()) throw StoreError("A tabela " + table + " não existe no banco de dados.");
    return sql.asString();
}

// Rows of `table` whose owner, by any of its foreign keys, is not there.
long long leaveOutOrphans(Database& db, const std::string& table) {
    struct Key {
        std::string parent, where;
    };
    std::vector<Key> keys;
    auto st = db.prepared("SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?) ORDER BY id, seq");
    st->bind(1, table);
    long long id = -1;
    while (st->step()) {
        if (st->column(0).asInt() != id) {
            id = st->column(0).asInt();
            keys.push_back({st->column(1).asString(), {}});
        }
        Key& k = keys.back();
        k.where += (k.where.empty() ? "" : " AND ") + k.parent + "." + st->column(3).asString() + " = " + table +
                   "." + st->column(2).asString();
    }
    long long leftOut = 0;
    for (const auto& k : keys)
        leftOut += db.run("DELETE FROM " + table + " WHERE NOT EXISTS (SELECT 1 FROM " + k.parent + " WHERE " +
                          k.where + ")");
    return leftOut;
}

// A table's constraints changed: its rows copied aside into a temporary
// table, the table dropped and made again under its name with `statement`,
// the rows copied back and its indexes made again from their own
// statements. Nothing is renamed, so the other tables' references to it
// stay as they are written. The table's
// statement and its indexes' keep the text a new store gives them. Rows whose
// owner is gone, which no view can reach, are left out (the copy beside the
// store keeps them).
void rebuildTable(Database& db, const std::string& table, const std::string& statement) {
    std::vector<std::string> indexes;
    {
        auto st = db.prepared("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL "
                              "ORDER BY name");
        st->bind(1, table);
        while (st->step()) indexes.push_back(st->column(0).asString());
    }
    std::string fields;
    {
        auto st = db.prepared("SELECT name FROM pragma_table_info(?) ORDER BY cid");
        st->bind(1, table);
        while (st->step()) fields += (fields.empty() ? "" : ", ") + st->column(0).asString();
    }
    const std::string aside = "temp." + table + "__antes";
    db.exec("DROP TABLE IF EXISTS " + aside);
    db.exec("CREATE TABLE " + aside + " AS SELECT " + fields + " FROM main." + table);
    db.exec("DROP TABLE main." + table);
    db.exec(statement);
    db.exec("INSERT INTO main." + table + " (" + fields + ") SELECT " + fields + " FROM " + aside);
    db.exec("DROP TABLE " + aside);
    for (const auto& sql : indexes) db.exec(sql);
    leaveOutOrphans(db, table);
    if (db.scalar("SELECT count(*) FROM pragma_foreign_key_check(?)", {table}).asInt() != 0)
        throw StoreError("As referências da tabela " + table + " aos seus donos não conferem depois da atualização.");
}

// Layout 3: every child table references its owner.
void addOwnerLinks(Database& db) {
    for (const auto& link : ownerLinks()) {
        std::string sql = tableStatement(db, link.table);
        const auto end = sql.rfind(')');
        if (end == std::string::npos) throw StoreError("A tabela " + std::string(link.table) + " não foi reconhecida.");
        sql.insert(end, ", " + link.clause());
        rebuildTable(db, link.table, sql);
    }
}

bool ownerLinksFound(Database& db) {
    for (const auto& link : ownerLinks())
        if (db.scalar("SELECT count(*) FROM pragma_foreign_key_list(?)", {std::string(link.table)}).asInt() == 0)
            return false;
    return true;
}

// Layout 4: an invoice's complements and deductions (the tables whose owner
// is the invoice) follow a corrected invoice key (ON UPDATE CASCADE).
bool ownedByInvoice(const OwnerLink& link) { return std::string(link.parent) == "nf_emitida"; }

void followInvoiceKey(Database& db) {
    for (const auto& link : ownerLinks()) {
        if (!ownedByInvoice(link)) continue;
        std::string sql = tableStatement(db, link.table);
        const std::string clause = link.clause();
        const auto at = sql.find(clause);
        if (at == std::string::npos)
            throw StoreError("A tabela " + std::string(link.table) + " não tem a referência à nota fiscal esperada.");
        sql.insert(at + clause.size(), " ON UPDATE CASCADE");
        rebuildTable(db, link.table, sql);
    }
}

bool invoiceKeyFollowed(Database& db) {
    for (const auto& link : ownerLinks())
        if (ownedByInvoice(link) && db.scalar("SELECT count(*) FROM pragma_foreign_key_list(?) WHERE on_update = "
                                              "'CASCADE'",
                                              {std::string(link.table)})
                                            .asInt() == 0)
            return false;
    return true;
}

std::vector<Migration> buildMigrations() {
    const std::vector<Index> sequenceNumbers = {
        {"ingresso__i_ingresso_nr_seq_ing", "CREATE INDEX ingresso__i_ingresso_nr_seq_ing ON ingresso (NR_SEQ_ING)"},
        {"documento_recebido__i_docto_recebido_nr_seq_doc",
         "CREATE INDEX documento_recebido__i_docto_recebido_nr_seq_doc ON documento_recebido (NR_SEQ_DOC)"},
    };
    const std::vector<Index> invoicesInKeyOrder = {
        {"nf_emitida__i_nf_emitida_mes_numero",
         "CREATE INDEX nf_emitida__i_nf_emitida_mes_numero ON nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, "
         "NR_SERV, TP_NF, TP_SERIE_NF, NR_NF)"},
    };
    const std::vector<Index> monthsInSequence = {
        {"ingresso__i_ingresso_mes_seq",
         "CREATE INDEX ingresso__i_ingresso_mes_seq ON ingresso (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, "
         "NR_SEQ_ING)"},
        {"documento_recebido__i_docto_recebido_mes_seq",
         "CREATE INDEX documento_recebido__i_docto_recebido_mes_seq ON documento_recebido (CD_CNPJ_CPF_DEC, "
         "CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, NR_SEQ_DOC)"},
    };
    return {
        {2, "índices dos números de sequência de ingressos e documentos", createIndexes(sequenceNumbers),
         indexesFound(sequenceNumbers)},
        {3, "referências de cada registro ao seu dono", addOwnerLinks, ownerLinksFound},
        {4, "complementos e deduções acompanham a chave corrigida da nota", followInvoiceKey, invoiceKeyFollowed},
        {5, "índice das notas do mês em ordem de número", createIndexes(invoicesInKeyOrder),
         indexesFound(invoicesInKeyOrder)},
        {6, "índices de ingressos e documentos do mês em sequência", createIndexes(monthsInSequence),
         indexesFound(monthsInSequence)},
    };
}

StoreFault faultOf(const std::exception& cause) {
    auto* store = dynamic_cast<const StoreError*>(&cause);
    return store ? store->fault() : StoreFault::Other;
}

}  // namespace

MigrationError::MigrationError(int reached, const Migration& failed, const std::exception& cause)
    : StoreError(cause.what(), {}, faultOf(cause)),
      reached_(reached),
      failedVersion_(failed.version),
      description_(failed.description) {}

const std::vector<Migration>& schemaMigrations() {
    static const std::vector<Migration> migrations = buildMigrations();
    return migrations;
}

int storedSchemaVersion(Database& db) { return int(db.scalar("PRAGMA user_version").asInt()); }

int recogniseUnnumberedLayout(Database& db, const std::vector<Migration>& migrations) {
    int layout = 1;
    for (const auto& m : migrations) {
        if (!m.foundIn || !m.foundIn(db)) break;
        layout = m.version;
    }
    return layout;
}

void setSchemaVersion(Database& db, int version) {
    Transaction tx(db);
    db.exec("PRAGMA user_version = " + std::to_string(version));
    tx.commit();
}

void runMigrations(Database& db, int from, const std::vector<Migration>& migrations) {
    // The checks of owners cannot be switched inside a transaction; while a
    // table is made again its children would see their owners missing.
    db.exec("PRAGMA foreign_keys=OFF");
    const auto restore = [&db] { db.exec("PRAGMA foreign_keys=ON"); };
    int reached = from;
    try {
        for (const auto& m : migrations) {
            if (m.version <= reached) continue;
            try {
                Transaction tx(db);
                m.apply(db);
                db.exec("PRAGMA user_version = " + std::to_string(m.version));
                tx.commit();
            } catch (const std::exception& e) {
                throw MigrationError(reached, m, e);
            }
            reached = m.version;
        }
    } catch (...) {
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
}

}  // namespace zim
