#include "store/database.h"

#include "base/currency.h"

#include <chrono>
#include <thread>

#include <cerrno>

#include "base/errors.h"

namespace zim {

namespace {
// dez_milesimos(x): an amount as a whole number of ten-thousandths, ties to
// even: Currency::fromDouble(x, Rounding::HalfToEven), the one rounding of
// amounts to ten-thousandths in C++ and in SQL, so a SUM of them in SQL is
// the total the program adds row by row. SQL's own ROUND (ties away from
// zero) is never used on amounts.
void dezMilesimosSql(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx,
                         Currency::fromDouble(sqlite3_value_double(argv[0]), Rounding::HalfToEven).tenThousandths());
}

// The cause of a failure as the user can act on it. Input/output errors and
// failed opens carry the operating system's reason (ENOSPC, EROFS...).
StoreFault faultOf(sqlite3* db, int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return StoreFault::Busy;
        case SQLITE_FULL: return StoreFault::DiskFull;
        case SQLITE_READONLY: return StoreFault::ReadOnly;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return StoreFault::Damaged;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN: {
            if (rc == SQLITE_IOERR_SHORT_READ) return StoreFault::Damaged;  // a file cut short
            const int err = db ? sqlite3_system_errno(db) : 0;
            if (err == ENOSPC || err == EDQUOT) return StoreFault::DiskFull;
            if (err == EROFS || err == EACCES || err == EPERM) return StoreFault::ReadOnly;
            return StoreFault::Other;
        }
        default: return StoreFault::Other;
    }
}
}  // namespace

Statement::Statement(Database& db, const std::string& sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db.handle(), sql.c_str(), int(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) db.fail(rc, sql);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(int index, const Value& v) {
    int rc;
    if (v.isNull()) rc = sqlite3_bind_null(stmt_, index);
    else if (v.isInt()) rc = sqlite3_bind_int64(stmt_, index, v.asInt());
    else if (v.isReal()) rc = sqlite3_bind_double(stmt_, index, v.asDouble());
    else if (v.isDate()) {
        std::string s = v.asDate()->iso();
        rc = sqlite3_bind_text(stmt_, index, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
    } else {
        std::string s = v.asString();
        rc = sqlite3_bind_text(stmt_, index, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) db_.fail(rc, "bind");
}

void Statement::bind(const std::string& name, const Value& v) {
    int index = sqlite3_bind_parameter_index(stmt_, (":" + name).c_str());
    if (index == 0) throw StoreError("Parâmetro desconhecido: " + name);
    bind(index, v);
}

bool Statement::hasParameter(const std::string& name) const {
    return sqlite3_bind_parameter_index(stmt_, (":" + name).c_str()) != 0;
}

bool Statement::step() {
    const bool wasInTransaction = db_.inTransaction();
    int rc = sqlite3_step(stmt_);
    db_.endBusyWait();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_);
    db_.announceRollback(wasInTransaction);
    db_.fail(rc, sqlite3_sql(stmt_));
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::columnName(int i) const { return sqlite3_column_name(stmt_, i); }

Value Statement::column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER: return Value(std::int64_t(sqlite3_column_int64(stmt_, i)));
        case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt_, i));
        case SQLITE_TEXT:
            return Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                     size_t(sqlite3_column_bytes(stmt_, i))));
        case SQLITE_NULL: return Value();
        default: return Value(std::string(reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, i)),
                                          size_t(sqlite3_column_bytes(stmt_, i))));
    }
}

Database::Database(const std::string& path, bool create) : path_(path) {
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        const StoreFault fault = faultOf(db_, rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("Não foi possível abrir o banco de dados " + path + ": " + msg, {}, fault);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_rollback_hook(db_, &Database::rollbackHook, this);
    sqlite3_busy_handler(db_, &Database::busyHandler, this);
    sqlite3_create_function(db_, "dez_milesimos", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, dezMilesimosSql,
                            nullptr, nullptr);
    try {
        // The file keeps the journal mode it has: nothing is written to an
        // existing file before it is known to be a store of this program, and
        // whoever builds a store switches it to WAL when it is filled.
        exec("PRAGMA synchronous=FULL");
        // Every connection, this program's or zim-cli's, keeps child rows
        // from outliving their owners.
        exec("PRAGMA foreign_keys=ON");
        // A month of 100k invoices with its indexes is some 30 MB; 16 MB of
        // page cache keeps a grid's working set in memory.
        exec("PRAGMA cache_size=-16384");
        // Reading the schema here detects a damaged or foreign file at once.
        scalar("SELECT count(*) FROM sqlite_master");
    } catch (...) {
        cache_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database() {
    cache_.clear();  // statements are finalised before their connection closes
    if (db_) sqlite3_close(db_);
}

void Database::close() {
    if (!db_) return;
    cache_.clear();
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK) fail(rc, "close");
    db_ = nullptr;
}

void Database::useWriteAheadLog() {
    const Value mode = scalar("PRAGMA journal_mode=WAL");
    if (mode.asString() != "wal")
        throw StoreError("O banco de dados " + path_ + " não aceitou o diário WAL (modo " + mode.asString() + ").");
}

std::string Database::journalMode() { return scalar("PRAGMA journal_mode").asString(); }

void Database::checkpointTruncate() {
    int logFrames = 0, copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    if (rc != SQLITE_OK) fail(rc, "wal_checkpoint(TRUNCATE)");
    if (logFrames != copiedFrames)
        throw StoreError("O diário do banco de dados " + path_ + " não foi transferido por inteiro.");
}

CachedStatement::~CachedStatement() {
    if (!st_ || own_) return;
    st_->reset();
    st_->leased_ = false;
}

CachedStatement Database::prepared(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, std::make_unique<Statement>(*this, sql)).first;
    Statement* st = it->second.get();
    if (st->leased_) {
        auto own = std::make_unique<Statement>(*this, sql);
        Statement* raw = own.get();
        return CachedStatement(raw, std::move(own));
    }
    st->leased_ = true;
    return CachedStatement(st, nullptr);
}

namespace {
std::function<void(bool)>& busyNotice() {
    static std::function<void(bool)> notice;
    return notice;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

void Database::setBusyNotice(std::function<void(bool)> notice) { busyNotice() = std::move(notice); }

// Waits in short steps, as sqlite3_busy_timeout does, but says so once.
int Database::busyHandler(void* self, int attempt) {
    auto* db = static_cast<Database*>(self);
    if (attempt == 0) {
        db->waitStartMs_ = nowMs();
        if (busyNotice() && !db->waiting_) {
            db->waiting_ = true;
            try {
                busyNotice()(true);
            } catch (...) {
            }
        }
    }
    if (nowMs() - db->waitStartMs_ >= kBusyWaitMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 1;
}

void Database::endBusyWait() {
    if (!waiting_) return;
    waiting_ = false;
    if (busyNotice()) {
        try {
            busyNotice()(false);
        } catch (...) {
        }
    }
}

void Database::rollbackHook(void* self) { static_cast<Database*>(self)->rolledBack_ = true; }

int Database::addRollbackListener(std::function<void()> listener) {
    rollbackListeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

void Database::removeRollbackListener(int id) {
    std::erase_if(rollbackListeners_, [id](const auto& l) { return l.first == id; });
}

// A failed statement outside an explicit transaction rolls back only itself:
// nothing that was visible before goes away, so views need not hear of it.
void Database::announceRollback(bool wasInTransaction) {
    const bool rolledBack = rolledBack_;
    rolledBack_ = false;
    if (!rolledBack || !wasInTransaction || inTransaction()) return;
    auto listeners = rollbackListeners_;
    for (auto& [id, listener] : listeners) {
        try {
            listener();
        } catch (...) {
            // A view that cannot re-read now re-reads at its next use.
        }
    }
}

void Database::fail(int rc, const std::string& context) const {
    std::string msg = sqlite3_errmsg(db_);
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) throw KeyViolation(msg);
    if (rc == SQLITE_CONSTRAINT_NOTNULL) throw RequiredFieldError(msg);
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) {
        // A delete meets rows that still belong to its row; a write meets an owner that is gone.
        const bool deleting = context.rfind("DELETE", 0) == 0;
        throw StoreError(msg, context, deleting ? StoreFault::StillOwned : StoreFault::OwnerGone);
    }
    throw StoreError(msg, context, faultOf(db_, rc));
}

void Database::exec(const std::string& sql) {
    char* err = nullptr;
    const bool wasInTransaction = inTransaction();
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    endBusyWait();
    announceRollback(wasInTransaction);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
            throw StoreError("O arquivo " + path_ + " não é um banco de dados válido: " + msg, sql,
                             StoreFault::Damaged);
        fail(rc, sql);
    }
}

int Database::run(const std::string& sql, const std::vector<Value>& params) {
    auto st = prepared(sql);
    for (size_t i = 0; i < params.size(); ++i) st->bind(int(i + 1), params[i]);
    while (st->step()) {}
    return sqlite3_changes(db_);
}

Value Database::scalar(const std::string& sql, const std::vector<Value>& params) {
    auto st = prepared(sql);
    for (size_t i = 0; i < params.size(); ++i) st->bind(int(i + 1), params[i]);
    return st->step() ? st->column(0) : Value();
}

bool Database::tableExists(const std::string& name) {
    return scalar("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?", {name}).asInt() == 1;
}

void Database::begin() { exec("BEGIN IMMEDIATE"); }
void Database::commit() { exec("COMMIT"); }
void Database::rollback() { exec("ROLLBACK"); }
bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
std::int64_t Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

}  // namespace zim
