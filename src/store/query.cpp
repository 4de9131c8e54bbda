/*
 * Query reads every row of its statement into memory at open and serves them by position.
 * Calculated columns follow the stored ones in columns_, keep their names when the query is opened
 * again, and get their values through onCalcFields, row by row.
 */
#include "store/query.h"

#include <cctype>

#include "base/errors.h"
#include "store/database.h"

namespace zim {

namespace {
std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

Query::Query(Database& db, std::string name, std::string sql) : db_(db), name_(std::move(name)), sql_(std::move(sql)) {}

void Query::setParam(const std::string& param, const Value& value) { params_[param] = value; }

void Query::open() {
    close();
    // open closes first, so the rows of an earlier open are dropped, not appended to.
    auto lease = db_.prepared(sql_);
    Statement& st = *lease;
    // A parameter that was set but does not appear in this text is skipped, not treated as an
    // error.
    for (const auto& [name, value] : params_)
        if (st.hasParameter(name)) st.bind(name, value);
    // Every parameter of the text must be bound: a forgotten one is a fault of
    // the caller, not a silent null.
    for (size_t p = sql_.find(':'); p != std::string::npos; p = sql_.find(':', p + 1)) {
        size_t e = p + 1;
        while (e < sql_.size() && (std::isalnum(static_cast<unsigned char>(sql_[e])) || sql_[e] == '_')) ++e;
        // The name runs from after ':' over letters, digits and '_'. A ':' with no name after it
        // gives an empty name and is ignored.
        std::string pname = sql_.substr(p + 1, e - p - 1);
        if (!pname.empty() && !params_.count(pname))
            throw StoreError("Parâmetro " + pname + " da consulta " + name_ + " não foi informado.");
    }
    // Keeps the calculated names, those past the stored ones. Before the first open storedColumns_
    // is 0, so every name added so far counts: with 3 stored columns and 1 calculated one, calc
    // holds columns_[3] alone.
    std::vector<std::string> calc(columns_.begin() + long(std::min(storedColumns_, columns_.size())), columns_.end());
    columns_.clear();
    for (int i = 0; i < st.columnCount(); ++i) columns_.push_back(st.columnName(i));
    storedColumns_ = columns_.size();
    columns_.insert(columns_.end(), calc.begin(), calc.end());
    while (st.step()) {
        std::vector<Value> row;
        for (size_t i = 0; i < storedColumns_; ++i) row.push_back(st.column(int(i)));
        row.resize(columns_.size());
        rows_.push_back(std::move(row));
    }
    active_ = true;
    pos_ = 0;
    if (onCalcFields) {
        // pos_ follows calcRow_ so that field() inside the handler reads the row being filled.
        // Afterwards both are reset, which ends setCalc's window.
        for (calcRow_ = 0; calcRow_ < int(rows_.size()); ++calcRow_) {
            pos_ = calcRow_;
            onCalcFields(*this);
        }
        calcRow_ = -1;
        pos_ = 0;
    }
}

void Query::close() {
    active_ = false;
    rows_.clear();
    pos_ = 0;
}

int Query::columnIndex(const std::string& column) const {
    std::string l = lower(column);
    // The first case-insensitive match wins, so a calculated field named like a stored column
    // cannot be read.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (lower(columns_[i]) == l) return int(i);
    return -1;
}

Value Query::field(const std::string& column) const {
    int i = columnIndex(column);
    if (i < 0) throw std::logic_error("coluna inexistente " + column + " na consulta " + name_);
    if (eof()) return Value();
    return rows_[size_t(pos_)][size_t(i)];
}

// On an active query, the rows already read grow by one null cell each.
void Query::addCalcField(const std::string& column) {
    if (storedColumns_ == 0 && !active_) {
        columns_.push_back(column);
        return;
    }
    columns_.push_back(column);
    for (auto& r : rows_) r.resize(columns_.size());
}

void Query::setCalc(const std::string& column, const Value& value) {
    int i = columnIndex(column);
    if (i < 0 || size_t(i) < storedColumns_ || calcRow_ < 0)
        throw std::logic_error("campo calculado inválido " + column + " na consulta " + name_);
    rows_[size_t(calcRow_)][size_t(i)] = value;
}

}  // namespace zim
