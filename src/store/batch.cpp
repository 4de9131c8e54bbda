#include "store/batch.h"

namespace zim {

BatchTransaction::BatchTransaction(Database& db, int limit) : db_(db), limit_(limit), capacity_(limit) {
    db_.begin();
    open_ = true;
}

BatchTransaction::~BatchTransaction() {
    try {
        rollback();
    } catch (...) {
    }
}

void BatchTransaction::commitAndBegin() {
    db_.commit();
    open_ = false;
    db_.begin();
    open_ = true;
    rowsInBatch_ = 0;
    // The row that overflowed the counter opens the new batch with the
    // counter back at 0, so later batches take one row more than the first.
    capacity_ = limit_ + 1;
}

void BatchTransaction::countRow() {
    makeRoom();
    ++rowsInBatch_;
}

int BatchTransaction::makeRoom() {
    if (room() == 0) commitAndBegin();
    return room();
}

void BatchTransaction::countRows(int rows) {
    for (int i = 0; i < rows; ++i) countRow();
}

void BatchTransaction::commit() {
    if (!open_) return;
    db_.commit();
    open_ = false;
}

void BatchTransaction::rollback() {
    if (!open_) return;
    open_ = false;
    if (db_.inTransaction()) db_.rollback();
}

void BatchTransaction::restart() {
    if (open_) commit();
    db_.begin();
    open_ = true;
    rowsInBatch_ = 0;
    capacity_ = limit_;
}

}  // namespace zim
