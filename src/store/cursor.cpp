#include "store/cursor.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/erro.h"
#include "base/format.h"
#include "store/database.h"

namespace zim {

namespace {

std::string upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool validOp(const std::string& op) {
    return op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

}  // namespace

Cursor::Cursor(Database& db, const TableDef& def, std::string name)
    : db_(db), def_(def), name_(std::move(name)), order_(def.primaryKey), buffer_(def.fields.size()) {}

// Going away only unhooks the links: no event runs and nothing is re-read,
// because the rules and the other views of the module may be gone already.
Cursor::~Cursor() {
    state_ = CursorState::Closed;
    rules_.clear();
    listeners_.clear();
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    for (auto* d : details_) d->master_ = nullptr;
}

// --- configuration ----------------------------------------------------------------

void Cursor::setIndexName(const std::string& indexName) {
    if (indexName.empty()) {
        setOrderFields(def_.primaryKey, false);
        return;
    }
    const IndexDef* idx = def_.index(indexName);
    if (!idx) throw std::logic_error("índice inexistente " + indexName + " em " + def_.name);
    setOrderFields(idx->fields, idx->caseInsensitive);
}

void Cursor::setOrderFields(std::vector<std::string> fields, bool caseInsensitive) {
    order_ = std::move(fields);
    orderNoCase_ = caseInsensitive;
    if (active()) refresh();
}

void Cursor::setMasterLink(Cursor* master, std::vector<std::string> detailFields,
                           std::vector<std::string> masterFields) {
    clearMasterLink();
    master_ = master;
    detailFields_ = std::move(detailFields);
    masterFields_ = std::move(masterFields);
    master_->details_.push_back(this);
    if (active()) masterChanged();
}

void Cursor::clearMasterLink() {
    if (!master_) return;
    auto& d = master_->details_;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
    master_ = nullptr;
    detailFields_.clear();
    masterFields_.clear();
    if (active()) refresh();
}

void Cursor::setFilter(std::vector<FilterTerm> terms) {
    for (const auto& t : terms)
        if (!validOp(t.op) || fieldIndex(t.field) < 0) throw std::logic_error("filtro inválido em " + name_);
    checkBrowseMode();
    filter_ = std::move(terms);
    if (active()) {
        loadRowids();
        goFirst();
        notify(CursorEvent::DataSetChanged);
        detailsFollow();
    }
}

void Cursor::clearFilter() { setFilter({}); }

void Cursor::setMaximum(const std::string& field, double maximum) { maximums_[upper(field)] = maximum; }

void Cursor::addCalcField(const std::string& field) {
    calcNames_.push_back(field);
    calc_.emplace_back();
}

std::optional<double> Cursor::maximumOf(const std::string& field) const {
    auto it = maximums_.find(upper(field));
    if (it != maximums_.end()) return it->second;
    if (const FieldDef* f = def_.field(upper(field))) return f->maximum;
    return std::nullopt;
}

// --- lifecycle --------------------------------------------------------------------

void Cursor::open() {
    if (active()) return;
    state_ = CursorState::Browse;
    modified_ = false;
    loadRowids();
    goFirst();
    for (auto* r : rules_) r->afterOpen(*this);
    for (auto* r : rules_) r->afterScroll(*this);
    notify(CursorEvent::Opened);
    detailsFollow();
}

void Cursor::close() {
    if (!active()) return;
    for (auto* r : rules_) r->beforeClose(*this);
    state_ = CursorState::Closed;
    modified_ = false;
    rowids_.clear();
    pos_ = -1;
    rowid_ = 0;
    clearBuffer();
    notify(CursorEvent::Closed);
    detailsFollow();
}

void Cursor::refresh() {
    if (!active()) return;
    checkBrowseMode();
    stale_ = true;
    ensureFresh();
    notify(CursorEvent::DataSetChanged);
    detailsFollow();
}

// --- row set ----------------------------------------------------------------------

std::string Cursor::whereClause(std::vector<Value>& params) const {
    std::string where;
    auto add = [&](const std::string& cond) { where += (where.empty() ? " WHERE " : " AND ") + cond; };
    if (master_) {
        bool masterHasRow = master_->active() && (master_->rowid_ != 0 || master_->inEdit());
        if (!masterHasRow) {
            add("0");
        } else {
            for (size_t i = 0; i < detailFields_.size(); ++i) {
                add(detailFields_[i] + " = ?");
                params.push_back(master_->field(masterFields_[i]));
            }
        }
    }
    for (const auto& t : filter_) {
        add(t.field + " " + t.op + " ?");
        params.push_back(t.value);
    }
    return where;
}

std::string Cursor::orderClause() const {
    std::string s = " ORDER BY ";
    for (const auto& f : order_) s += f + (orderNoCase_ ? " COLLATE NOCASE, " : ", ");
    return s + "rowid";
}

void Cursor::loadRowids() {
    std::vector<Value> params;
    std::string sql = "SELECT rowid FROM " + def_.name + whereClause(params) + orderClause();
    Statement st(db_, sql);
    for (size_t i = 0; i < params.size(); ++i) st.bind(int(i + 1), params[i]);
    rowids_.clear();
    while (st.step()) rowids_.push_back(st.column(0).asInt());
    stale_ = false;
}

// After a post the row set is re-read lazily, at the next navigation, so a
// batch of appends does not re-read the set once per row.
void Cursor::ensureFresh() {
    if (!stale_ || !active()) return;
    int oldPos = pos_;
    loadRowids();
    auto it = std::find(rowids_.begin(), rowids_.end(), rowid_);
    if (it != rowids_.end()) {
        pos_ = int(it - rowids_.begin());
    } else if (!inEdit()) {
        setPosition(rowids_.empty() ? -1 : std::clamp(oldPos, 0, int(rowids_.size()) - 1));
    }
}

void Cursor::clearBuffer() {
    for (auto& v : buffer_) v = Value();
    for (auto& v : calc_) v = Value();
}

void Cursor::loadCurrent() {
    if (rowid_ == 0) {
        clearBuffer();
        return;
    }
    std::string cols;
    for (const auto& f : def_.fields) cols += (cols.empty() ? "" : ", ") + f.name;
    Statement st(db_, "SELECT " + cols + " FROM " + def_.name + " WHERE rowid = ?");
    st.bind(1, Value(rowid_));
    if (!st.step()) {
        rowid_ = 0;
        clearBuffer();
        return;
    }
    for (size_t i = 0; i < def_.fields.size(); ++i) {
        Value v = st.column(int(i));
        if (def_.fields[i].type == FieldType::Date && !v.isNull()) v = Value(v.asDate());
        buffer_[i] = v;
    }
}

void Cursor::runCalc() {
    if (calcNames_.empty() || inCalc_) return;
    for (auto& v : calc_) v = Value();
    if (rowid_ == 0 && !inEdit()) return;
    inCalc_ = true;
    try {
        for (auto* r : rules_) r->calcFields(*this);
    } catch (...) {
        inCalc_ = false;
        throw;
    }
    inCalc_ = false;
}

void Cursor::setPosition(int pos) {
    pos_ = pos;
    eof_ = bof_ = false;
    rowid_ = (pos >= 0 && pos < int(rowids_.size())) ? rowids_[size_t(pos)] : 0;
    loadCurrent();
    runCalc();
}

void Cursor::notify(CursorEvent e) {
    for (auto& l : listeners_) l(*this, e);
}

void Cursor::detailsFollow() {
    for (auto* d : std::vector<Cursor*>(details_)) d->masterChanged();
}

void Cursor::masterChanged() {
    if (!active()) return;
    checkBrowseMode();
    for (auto* r : rules_) r->beforeScroll(*this);
    loadRowids();
    goFirst();
    for (auto* r : rules_) r->afterScroll(*this);
    notify(CursorEvent::DataSetChanged);
    detailsFollow();
}

// --- navigation -------------------------------------------------------------------

void Cursor::checkBrowseMode() {
    if (!inEdit()) return;
    if (modified_) post();
    else cancel();
}

void Cursor::scrollTo(const std::function<void()>& move) {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    checkBrowseMode();
    // A pending edit of a detail is stored before the master moves away from it.
    for (auto* d : details_) d->checkBrowseMode();
    for (auto* r : rules_) r->beforeScroll(*this);
    ensureFresh();
    move();
    for (auto* r : rules_) r->afterScroll(*this);
    notify(CursorEvent::Scrolled);
    detailsFollow();
}

void Cursor::first() {
    scrollTo([&] { goFirst(); });
}

void Cursor::last() {
    scrollTo([&] {
        setPosition(int(rowids_.size()) - 1);
        eof_ = true;
    });
}

// At the last row, next leaves the row current and sets eof; prior at the
// first row sets bof. So "first(); while (!eof()) { ...; next(); }" visits all.
void Cursor::next() {
    scrollTo([&] {
        if (pos_ + 1 < int(rowids_.size())) setPosition(pos_ + 1);
        else eof_ = true;
    });
}

void Cursor::prior() {
    scrollTo([&] {
        if (pos_ > 0) setPosition(pos_ - 1);
        else bof_ = true;
    });
}

void Cursor::moveTo(int recNo) {
    scrollTo([&] {
        if (recNo < 0 || recNo >= int(rowids_.size())) throw StoreError("Registro inexistente.");
        setPosition(recNo);
    });
}

void Cursor::goFirst() {
    setPosition(rowids_.empty() ? -1 : 0);
    bof_ = true;
}

bool Cursor::eof() {
    ensureFresh();
    return rowids_.empty() || eof_;
}

bool Cursor::bof() {
    ensureFresh();
    return rowids_.empty() || bof_;
}

bool Cursor::isEmpty() {
    ensureFresh();
    return rowids_.empty();
}

int Cursor::recordCount() {
    ensureFresh();
    return int(rowids_.size());
}

int Cursor::recNo() {
    ensureFresh();
    if (rowids_.empty()) return -1;
    return std::clamp(pos_, 0, int(rowids_.size()) - 1);
}

bool Cursor::locate(const std::vector<std::string>& fields, const std::vector<Value>& values) {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    checkBrowseMode();
    std::vector<Value> params;
    std::string where = whereClause(params);
    for (size_t i = 0; i < fields.size(); ++i) {
        int fi = fieldIndex(fields[i]);
        if (fi < 0) throw std::logic_error("campo inexistente " + fields[i]);
        where += (where.empty() ? " WHERE " : " AND ") + def_.fields[size_t(fi)].name + " = ?";
        params.push_back(convert(def_.fields[size_t(fi)], values[i]));
    }
    Statement st(db_, "SELECT rowid FROM " + def_.name + where + orderClause() + " LIMIT 1");
    for (size_t i = 0; i < params.size(); ++i) st.bind(int(i + 1), params[i]);
    if (!st.step()) return false;
    std::int64_t found = st.column(0).asInt();
    scrollTo([&] {
        auto it = std::find(rowids_.begin(), rowids_.end(), found);
        if (it == rowids_.end()) {
            loadRowids();
            it = std::find(rowids_.begin(), rowids_.end(), found);
        }
        setPosition(it == rowids_.end() ? -1 : int(it - rowids_.begin()));
    });
    return rowid_ == found;
}

// --- editing ----------------------------------------------------------------------

void Cursor::insert() {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    checkBrowseMode();
    for (auto* r : rules_) r->beforeInsert(*this);
    ensureFresh();
    state_ = CursorState::Insert;
    modified_ = false;
    rowid_ = 0;
    clearBuffer();
    if (master_)
        for (size_t i = 0; i < detailFields_.size(); ++i)
            buffer_[size_t(fieldIndex(detailFields_[i]))] = master_->field(masterFields_[i]);
    runCalc();
    notify(CursorEvent::StateChanged);
    for (auto* r : rules_) r->afterInsert(*this);
    detailsFollow();
}

void Cursor::edit() {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    if (inEdit()) return;
    if (isEmpty() || rowid_ == 0) {
        insert();
        return;
    }
    for (auto* r : rules_) r->beforeEdit(*this);
    loadCurrent();  // the other data module may have changed the row
    state_ = CursorState::Edit;
    modified_ = false;
    runCalc();
    notify(CursorEvent::StateChanged);
    for (auto* r : rules_) r->afterEdit(*this);
}

void Cursor::checkRequired() const {
    for (size_t i = 0; i < def_.fields.size(); ++i) {
        const FieldDef& f = def_.fields[i];
        if (f.type == FieldType::AutoInc) continue;
        bool required = f.required == Required::Yes || (f.required == Required::Post && postRequired_);
        if (required && buffer_[i].isNull()) throw RequiredFieldError("Campo '" + f.name + "' deve ser preenchido.");
    }
}

std::int64_t Cursor::writeRow() {
    std::vector<Value> params;
    if (state_ == CursorState::Insert) {
        std::string cols, vals;
        for (size_t i = 0; i < def_.fields.size(); ++i) {
            const FieldDef& f = def_.fields[i];
            cols += (cols.empty() ? "" : ", ") + f.name;
            if (!vals.empty()) vals += ", ";
            if (f.type == FieldType::AutoInc) {
                vals += "(SELECT COALESCE(MAX(" + f.name + "), 0) + 1 FROM " + def_.name + ")";
            } else {
                vals += "?";
                params.push_back(buffer_[i]);
            }
        }
        db_.run("INSERT INTO " + def_.name + " (" + cols + ") VALUES (" + vals + ")", params);
        return db_.lastInsertRowid();
    }
    std::string sets;
    for (size_t i = 0; i < def_.fields.size(); ++i) {
        if (def_.fields[i].type == FieldType::AutoInc) continue;
        sets += (sets.empty() ? "" : ", ") + def_.fields[i].name + " = ?";
        params.push_back(buffer_[i]);
    }
    params.push_back(Value(rowid_));
    db_.run("UPDATE " + def_.name + " SET " + sets + " WHERE rowid = ?", params);
    return rowid_;
}

void Cursor::post() {
    if (!inEdit()) throw StoreError("A tabela " + name_ + " não está em edição.");
    for (auto* r : rules_) r->beforePost(*this);
    checkRequired();
    std::int64_t id;
    try {
        // Outside an explicit transaction each write commits on its own, and
        // synchronous=FULL makes it durable before post returns.
        id = writeRow();
    } catch (const std::exception& e) {
        for (auto* r : rules_) r->postError(*this, e);
        throw;
    }
    state_ = CursorState::Browse;
    modified_ = false;
    rowid_ = id;
    eof_ = bof_ = false;
    stale_ = true;
    loadCurrent();
    runCalc();
    notify(CursorEvent::StateChanged);
    for (auto* r : rules_) r->afterPost(*this);
    detailsFollow();
}

void Cursor::cancel() {
    if (!inEdit()) return;
    for (auto* r : rules_) r->beforeCancel(*this);
    bool wasInsert = state_ == CursorState::Insert;
    state_ = CursorState::Browse;
    modified_ = false;
    if (wasInsert) {
        ensureFresh();
        setPosition(rowids_.empty() ? -1 : std::clamp(pos_, 0, int(rowids_.size()) - 1));
    } else {
        loadCurrent();
        runCalc();
    }
    notify(CursorEvent::StateChanged);
    for (auto* r : rules_) r->afterCancel(*this);
    detailsFollow();
}

void Cursor::remove() {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    if (state_ == CursorState::Insert) {
        cancel();
        return;
    }
    if (state_ == CursorState::Edit) {
        state_ = CursorState::Browse;
        modified_ = false;
    }
    ensureFresh();
    if (rowid_ == 0) throw StoreError("Não há registro para excluir em " + name_ + ".");
    for (auto* r : rules_) r->beforeDelete(*this);
    for (auto* r : rules_) r->beforeScroll(*this);
    db_.run("DELETE FROM " + def_.name + " WHERE rowid = ?", {Value(rowid_)});
    auto it = std::find(rowids_.begin(), rowids_.end(), rowid_);
    int pos = it == rowids_.end() ? pos_ : int(it - rowids_.begin());
    if (it != rowids_.end()) rowids_.erase(it);
    setPosition(rowids_.empty() ? -1 : std::clamp(pos, 0, int(rowids_.size()) - 1));
    for (auto* r : rules_) r->afterDelete(*this);
    for (auto* r : rules_) r->afterScroll(*this);
    notify(CursorEvent::DataSetChanged);
    detailsFollow();
}

// --- fields -----------------------------------------------------------------------

int Cursor::fieldIndex(const std::string& field) const {
    std::string u = upper(field);
    for (size_t i = 0; i < def_.fields.size(); ++i)
        if (def_.fields[i].name == u) return int(i);
    return -1;
}

bool Cursor::hasField(const std::string& f) const {
    if (fieldIndex(f) >= 0) return true;
    std::string u = upper(f);
    return std::any_of(calcNames_.begin(), calcNames_.end(), [&](const std::string& c) { return upper(c) == u; });
}

Value Cursor::field(const std::string& f) const {
    int i = fieldIndex(f);
    if (i >= 0) return buffer_[size_t(i)];
    std::string u = upper(f);
    for (size_t k = 0; k < calcNames_.size(); ++k)
        if (upper(calcNames_[k]) == u) return calc_[k];
    throw std::logic_error("campo inexistente " + f + " em " + name_);
}

std::vector<std::string> Cursor::fieldNames() const {
    std::vector<std::string> names;
    for (const auto& f : def_.fields) names.push_back(f.name);
    return names;
}

Value Cursor::convert(const FieldDef& f, const Value& v) const {
    if (v.isNull()) return v;
    switch (f.type) {
        case FieldType::Text: {
            std::string s = v.isDate() ? v.asDate()->display() : v.asString();
            s = trimRight(utf8Left(s, size_t(f.width)));
            return s.empty() ? Value() : Value(s);
        }
        case FieldType::Integer:
        case FieldType::AutoInc: {
            if (v.isText()) {
                auto n = parseInteger(v.asString());
                if (!n) throw StoreError("'" + v.asString() + "' não é um valor inteiro válido.");
                return Value(std::int64_t(*n));
            }
            if (v.isReal()) return Value(std::int64_t(std::llround(v.asDouble())));
            return Value(v.asInt());
        }
        case FieldType::Date: {
            if (auto d = v.asDate()) return Value(*d);
            throw StoreError("'" + v.asString() + "' não é uma data válida.");
        }
        case FieldType::Money:
        case FieldType::Real: {
            if (v.isText()) {
                auto d = parseDecimal(v.asString());
                if (!d) throw StoreError("'" + v.asString() + "' não é um valor numérico válido.");
                return Value(*d);
            }
            return Value(v.asDouble());
        }
    }
    return v;
}

void Cursor::checkRange(const FieldDef& f, const Value& v) const {
    auto max = maximumOf(f.name);
    if (!max || v.isNull()) return;
    double d = v.asDouble();
    if (d < 0 || d > *max)
        throw RangeError("O valor " + formatDecimal(d) + " não é válido para o campo " + f.name +
                         ". O intervalo permitido é de 0 a " + formatDecimal(*max) + ".");
}

void Cursor::set(const std::string& fieldName, const Value& value) {
    int i = fieldIndex(fieldName);
    if (i < 0) {
        if (inCalc_) {
            setCalc(fieldName, value);
            return;
        }
        throw std::logic_error("campo inexistente " + fieldName + " em " + name_);
    }
    const FieldDef& f = def_.fields[size_t(i)];
    if (!inEdit()) throw StoreError("A tabela " + name_ + " não está em edição.");
    if (f.type == FieldType::AutoInc) throw StoreError("O campo " + f.name + " é numerado automaticamente.");
    Value v = convert(f, value);
    checkRange(f, v);
    Value old = buffer_[size_t(i)];
    buffer_[size_t(i)] = v;
    bool wasModified = modified_;
    modified_ = true;
    try {
        for (auto* r : rules_) r->validate(*this, f.name);
        for (auto* r : rules_) r->change(*this, f.name);
    } catch (...) {
        buffer_[size_t(i)] = old;
        modified_ = wasModified;
        runCalc();
        throw;
    }
    runCalc();
    notify(CursorEvent::RecordChanged);
    for (auto* d : details_)
        if (std::find(d->masterFields_.begin(), d->masterFields_.end(), f.name) != d->masterFields_.end()) {
            d->masterChanged();
        }
}

void Cursor::setText(const std::string& fieldName, const std::string& text) {
    for (auto* r : rules_)
        if (r->setText(*this, fieldName, text)) return;
    set(fieldName, text.empty() ? Value() : Value(text));
}

void Cursor::setCalc(const std::string& fieldName, const Value& value) {
    std::string u = upper(fieldName);
    for (size_t k = 0; k < calcNames_.size(); ++k)
        if (upper(calcNames_[k]) == u) {
            calc_[k] = value;
            return;
        }
    throw std::logic_error("campo calculado inexistente " + fieldName + " em " + name_);
}

}  // namespace zim
