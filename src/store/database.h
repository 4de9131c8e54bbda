#pragma once
// Thin RAII layer over one SQLite connection: prepared statements with
// parameters bound by index or name, and explicit transactions. Values cross
// the boundary as zim::Value; dates travel as "YYYY-MM-DD" text.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/value.h"

namespace zim {

class Database;

class Statement {
public:
    Statement(Database& db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const Value& v);             // 1-based
    void bind(const std::string& name, const Value& v);  // ":name"
    bool hasParameter(const std::string& name) const;
    // Steps once; true while a row is available. Errors become StoreError
    // (KeyViolation for a primary-key or unique clash).
    bool step();
    void reset();

    int columnCount() const;
    std::string columnName(int i) const;
    Value column(int i) const;  // text, integer, real or null as stored

    // A column of the current row as stored, without copying its text; the
    // text stays valid until the next step or reset. For readers of many
    // rows, where a Value per field would cost a copy.
    struct ColumnView {
        enum class Type { Null, Integer, Real, Text } type = Type::Null;
        std::int64_t integer = 0;
        double real = 0;
        std::string_view text;
    };
    // Inline: it runs for every field of every row a large reader reads.
    // One protected-call lookup for the column, then plain value reads (the
    // value is only used on this thread, as the connection is).
    ColumnView columnView(int i) const {
        sqlite3_value* v = sqlite3_column_value(stmt_, i);
        ColumnView c;
        switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                c.type = ColumnView::Type::Integer;
                c.integer = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                c.type = ColumnView::Type::Real;
                c.real = sqlite3_value_double(v);
                break;
            case SQLITE_NULL: break;
            default: {
                // Text, and blobs read as their bytes as column() gives them.
                const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
                c.type = ColumnView::Type::Text;
                c.text = std::string_view(bytes ? bytes : "", size_t(sqlite3_value_bytes(v)));
            }
        }
        return c;
    }

private:
    friend class Database;
    friend class CachedStatement;
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool leased_ = false;  // handed out by Database::prepared
};

// A statement of the connection's cache, lent for one use: it comes reset and
// unbound and goes back when the lease ends. A text already lent (a nested
// use) gets a statement of its own for the lease.
class CachedStatement {
public:
    CachedStatement(CachedStatement&& other) noexcept : st_(other.st_), own_(std::move(other.own_)) {
        other.st_ = nullptr;
    }
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    CachedStatement& operator=(CachedStatement&&) = delete;
    ~CachedStatement();

    Statement& operator*() const { return *st_; }
    Statement* operator->() const { return st_; }

private:
    friend class Database;
    CachedStatement(Statement* cached, std::unique_ptr<Statement> own) : st_(cached), own_(std::move(own)) {}
    Statement* st_;
    std::unique_ptr<Statement> own_;
};

class Database {
public:
    // Opens the database file with synchronous=FULL: a write that returned
    // survives a crash. Opening writes nothing and keeps the journal mode of
    // the file (stores of this program are in WAL mode; see useWriteAheadLog).
    // Failures are StoreErrors whose fault tells busy, read-only, disk full
    // and damaged apart.
    Database(const std::string& path, bool create);
    ~Database();
    // Closes the connection, reporting a failure (the destructor cannot).
    void close();

    // Switches the file to the write-ahead log; raises when it stays in another mode.
    void useWriteAheadLog();
    std::string journalMode();
    // Copies the whole write-ahead log into the database file and empties the
    // log; raises unless every frame was copied.
    void checkpointTruncate();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql);
    // The connection's prepared statement for `sql`, prepared on first use and
    // reused afterwards.
    CachedStatement prepared(const std::string& sql);
    // Runs a statement with positional parameters; returns the number of changed rows.
    int run(const std::string& sql, const std::vector<Value>& params = {});
    // First column of the first row, or null.
    Value scalar(const std::string& sql, const std::vector<Value>& params = {});
    bool tableExists(const std::string& name);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    std::int64_t lastInsertRowid() const;
    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    int changes() const;
    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }

    // Raises the store error that matches the connection's last failure.
    [[noreturn]] void fail(int rc, const std::string& context) const;

    // Called after a transaction of this connection was rolled back (by
    // rollback() or by SQLite after a failure), so views can drop rows that
    // no longer exist. Returns an id for removeRollbackListener.
    int addRollbackListener(std::function<void()> listener);
    void removeRollbackListener(int id);

    // How long a statement waits for a store another program holds before it
    // fails as busy.
    static constexpr int kBusyWaitMs = 5000;
    // Told, for every connection of the process, when a statement starts
    // waiting for a store another program holds (true) and when the wait is
    // over (false), so the user sees why nothing moves.
    static void setBusyNotice(std::function<void(bool waiting)> notice);

private:
    friend class Statement;
    static void rollbackHook(void* self);
    static int busyHandler(void* self, int attempt);
    void endBusyWait();
    // Runs the rollback listeners when a transaction that was open before
    // `wasInTransaction` has been rolled back since.
    void announceRollback(bool wasInTransaction);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
    bool rolledBack_ = false;
    bool waiting_ = false;  // a busy wait was announced and not yet ended
    std::int64_t waitStartMs_ = 0;
    int nextListenerId_ = 1;
    std::vector<std::pair<int, std::function<void()>>> rollbackListeners_;
};

// Rolls back on scope exit unless committed.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    ~Transaction() {
        if (!done_ && db_.inTransaction()) {
            try { db_.rollback(); } catch (...) {}
        }
    }
    void commit() { db_.commit(); done_ = true; }

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace zim
