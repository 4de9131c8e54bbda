#pragma once
// Error types of the system.
//
// `erro` is the program's own refusal: a record or field rule raises it with the
// message the user must see; the cursor stays in edit with the user's values.
// `StoreError` and its kinds come from the data layer (SQLite, field limits).
#include <stdexcept>
#include <string>

namespace zim {

class erro : public std::runtime_error {
public:
    explicit erro(const std::string& message) : std::runtime_error(message) {}
};

// What went wrong underneath a store failure, where the user can act on it:
// another program holds the store, the disk is full, the store cannot be
// written, the file is damaged, a row's owner (declarant, month, declared
// service, invoice) is gone, or a row to delete has just got rows of its own.
enum class StoreFault { Other, Busy, DiskFull, ReadOnly, Damaged, OwnerGone, StillOwned };

class StoreError : public std::runtime_error {
public:
    // The message is the store's own, as the user reads it; the statement
    // that failed is kept apart for whoever debugs.
    explicit StoreError(const std::string& message, std::string statement = {}, StoreFault fault = StoreFault::Other)
        : std::runtime_error(message), statement_(std::move(statement)), fault_(fault) {}
    const std::string& statement() const { return statement_; }
    StoreFault fault() const { return fault_; }

private:
    std::string statement_;
    StoreFault fault_;
};

// A post that breaks a primary key. Views turn it into messages of their own.
class KeyViolation : public StoreError {
public:
    explicit KeyViolation(const std::string& detail = {})
        : StoreError(detail.empty() ? "Key violation." : "Key violation.\n" + detail) {}
};

// A value below 0 or above a field's maximum, refused as it is set.
class RangeError : public StoreError {
public:
    using StoreError::StoreError;
};

// A text the field's type cannot hold ("ABC" for an amount), refused as it is set.
class ValueTypeError : public StoreError {
public:
    using StoreError::StoreError;
};

// A required field left empty when the row is posted.
class RequiredFieldError : public StoreError {
public:
    using StoreError::StoreError;
};

// The text the user reads for the exception being handled (call it inside a
// catch block): a refusal's own message; the store's messages of field limits;
// the other store failures and anything else under a Portuguese heading.
std::string textOfCurrentException();

// The text of a failure inside a routine's own message: for a store fault
// (busy, disk full, read-only, damaged, a row's owner gone) what it is and
// what to do; otherwise the failure's own text.
std::string textOfFailure(const std::exception& e);

// What the user is told about a fault of the store named `file`, with what to
// do about it; empty for StoreFault::Other.
std::string textOfStoreFault(StoreFault fault, const std::string& file);

}  // namespace zim

namespace zim {

// A post or delete that found its row gone or changed by another view or
// program since it was read: nothing was written, and the user's values stay.
class RowChangedError : public StoreError {
public:
    using StoreError::StoreError;
};

}  // namespace zim
