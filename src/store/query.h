#pragma once
// A named SQL query of a data module: parameters bound by name (a parameter
// used several times is bound once), rows read at open, fields by column name,
// and optional calculated fields filled per row.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/value.h"

namespace zim {

class Database;

class Query {
public:
    Query(Database& db, std::string name, std::string sql);

    const std::string& name() const { return name_; }
    const std::string& sql() const { return sql_; }

    void setParam(const std::string& param, const Value& value);
    void open();
    void close();
    bool active() const { return active_; }

    bool eof() const { return !active_ || pos_ >= int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    int recordCount() const { return int(rows_.size()); }
    void first() { pos_ = 0; }
    void next() { ++pos_; }

    // Column of the current row (names compare without case); calculated
    // fields included. Null past the end.
    Value field(const std::string& column) const;
    std::vector<std::string> columns() const { return columns_; }

    void addCalcField(const std::string& column);
    void setCalc(const std::string& column, const Value& value);  // inside calc-fields only
    std::function<void(Query&)> onCalcFields;

private:
    int columnIndex(const std::string& column) const;

    Database& db_;
    std::string name_, sql_;
    std::map<std::string, Value> params_;
    bool active_ = false;
    std::vector<std::string> columns_;
    std::vector<std::vector<Value>> rows_;
    int pos_ = 0;
    size_t storedColumns_ = 0;
    int calcRow_ = -1;
};

}  // namespace zim
