#pragma once
// A transaction for bulk work that commits in batches of counted rows, so a
// long job never holds one huge transaction and a failure keeps the batches
// committed before it.
//
// Rows are counted before they are written: when the counter exceeds the
// limit, the open batch is committed, a new one begins and the counter
// returns to 0 before the row is written. The first batch therefore holds
// `limit` rows and every later one `limit + 1`.
//
// A failure is handled by calling rollback() before any message is shown, so
// the write lock is never held while a modal box waits for the user. An
// unfinished batch is rolled back on destruction.
#include "store/database.h"

namespace zim {

class BatchTransaction {
public:
    BatchTransaction(Database& db, int limit);  // begins the first batch
    ~BatchTransaction();
    BatchTransaction(const BatchTransaction&) = delete;
    BatchTransaction& operator=(const BatchTransaction&) = delete;

    // Counts one row about to be written; commits and begins again first
    // when the open batch is full.
    void countRow();
    // For work done by set: commits and begins again when the open batch is
    // full, then returns how many rows the open batch can still take (at
    // least 1). Count the rows of the set with countRows before writing them.
    int makeRoom();
    // Counts rows that fit in the open batch (at most makeRoom()).
    void countRows(int rows);
    // How many rows the open batch can still take; 0 when the next row
    // counted commits it. Work by set asks this first, so it commits a full
    // batch only when a row is waiting, as counting row by row does.
    int room() const { return capacity_ - rowsInBatch_; }

    // Commits the open batch and ends the work.
    void commit();
    // Abandons the open batch (safe to call when none is open).
    void rollback();
    // Begins a fresh batch, with the counter at 0, after commit() or
    // rollback() (a batch still open is committed first).
    void restart();

    bool open() const { return open_; }

private:
    void commitAndBegin();

    Database& db_;
    const int limit_;
    int rowsInBatch_ = 0;
    int capacity_;
    bool open_ = false;
};

}  // namespace zim
