#include "store/cursor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <sqlite3.h>

#include "base/errors.h"
#include "base/format.h"
#include "store/database.h"

namespace zim {

namespace {

std::string upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool validOp(const std::string& op) {
    return op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=" || op == "starts";
}

// A LIKE pattern that matches texts beginning with `text`, taken literally.
std::string likePrefix(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : separator) + p;
    return s;
}

// Rows read by grids that are kept; enough for several screens.
constexpr size_t kRowCacheLimit = 512;
// Rows read when a view opens, with their fields: a screen of a maximised
// grid. Later reads take at least as many rows as are known, and never fewer
// than kChunk, so a whole view takes few statements.
constexpr int kFirstChunk = 40;
constexpr int kChunk = 128;

constexpr const char* kRowChangedOnPost =
    "O registro não foi gravado: ele foi alterado ou excluído por outro programa depois que a edição "
    "começou. Os valores digitados continuam na tela; cancele a edição para ver o registro como está gravado.";
constexpr const char* kRowGone = "Este registro foi excluído por outro programa.";

}  // namespace

// --- subscriptions ------------------------------------------------------------------

struct Subscription::Listeners {
    int nextId = 1;
    std::vector<std::pair<int, CursorListener>> items;
};

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        list_ = std::move(other.list_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void Subscription::reset() {
    if (auto list = list_.lock())
        std::erase_if(list->items, [this](const auto& item) { return item.first == id_; });
    list_.reset();
    id_ = 0;
}

Subscription Cursor::subscribe(CursorListener listener) {
    Subscription s;
    s.id_ = listeners_->nextId++;
    listeners_->items.emplace_back(s.id_, std::move(listener));
    s.list_ = listeners_;
    return s;
}

void Cursor::notify(CursorEvent e, int row) {
    // A listener may end its own subscription while it runs.
    auto items = listeners_->items;
    for (auto& [id, listener] : items) listener(*this, CursorNotice{e, row});
}

// --- construction -------------------------------------------------------------------

Cursor::Cursor(Database& db, const TableDef& def, std::string name)
    : db_(db),
      def_(def),
      name_(std::move(name)),
      order_(def.primaryKey),
      listeners_(std::make_shared<Subscription::Listeners>()),
      buffer_(def.fields.size()) {
    std::vector<std::string> cols, unchanged, values;
    for (size_t i = 0; i < def_.fields.size(); ++i) {
        const FieldDef& f = def_.fields[i];
        handles_[f.name] = FieldHandle(i);
        cols.push_back(f.name);
        if (f.type == FieldType::AutoInc) {
            values.push_back("(SELECT COALESCE(MAX(" + f.name + "), 0) + 1 FROM " + def_.name + ")");
            continue;
        }
        values.push_back("?");
        unchanged.push_back(f.name + " IS ?");
    }
    selectRowSql_ = "SELECT " + joined(cols, ", ") + " FROM " + def_.name + " WHERE rowid = ?";
    insertSql_ = "INSERT INTO " + def_.name + " (" + joined(cols, ", ") + ") VALUES (" + joined(values, ", ") + ")";
    // The row is written only when it still holds what the edit started from.
    updateWhere_ = " WHERE rowid = ? AND " + joined(unchanged, " AND ");
    deleteSql_ = "DELETE FROM " + def_.name + " WHERE rowid = ?";
    rebuildViewSql();
    rollbackListener_ = db_.addRollbackListener([this] { afterRollback(); });
}

// Going away only unhooks the links: no event runs and nothing is re-read,
// because the rules and the other views of the module may be gone already.
Cursor::~Cursor() {
    db_.removeRollbackListener(rollbackListener_);
    state_ = CursorState::Closed;
    rules_.clear();
    listeners_.reset();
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
    rebuildViewSql();
    if (active()) refresh();
}

void Cursor::setMasterLink(Cursor* master, std::vector<std::string> detailFields,
                           std::vector<std::string> masterFields) {
    clearMasterLink();
    master_ = master;
    detailFields_ = std::move(detailFields);
    masterFields_ = std::move(masterFields);
    master_->details_.push_back(this);
    rebuildViewSql();
    if (active()) masterChanged();
}

void Cursor::clearMasterLink() {
    if (!master_) return;
    auto& d = master_->details_;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
    master_ = nullptr;
    detailFields_.clear();
    masterFields_.clear();
    rebuildViewSql();
    if (active()) refresh();
}

void Cursor::setFilter(std::vector<FilterTerm> terms) {
    for (const auto& t : terms)
        if (!validOp(t.op) || fieldIndex(t.field) < 0 || fieldIndex(t.field) >= FieldHandle(def_.fields.size()))
            throw std::logic_error("filtro inválido em " + name_);
    checkBrowseMode();
    filter_ = std::move(terms);
    rebuildViewSql();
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
    handles_[upper(field)] = FieldHandle(def_.fields.size() + calcNames_.size());
    calcNames_.push_back(field);
    calc_.emplace_back();
}

std::optional<double> Cursor::maximumOf(const std::string& field) const {
    auto it = maximums_.find(upper(field));
    if (it != maximums_.end()) return it->second;
    if (const FieldDef* f = def_.field(upper(field))) return f->maximum;
    return std::nullopt;
}

// --- the view's SQL -----------------------------------------------------------------

// A link compares with the collation of the order it follows, so SQLite walks
// the order's index for the linked rows instead of sorting them.
void Cursor::rebuildViewSql() {
    std::vector<std::string> conditions;
    placementFields_.clear();
    auto isOrderField = [&](const std::string& f) { return std::find(order_.begin(), order_.end(), f) != order_.end(); };
    for (const auto& f : detailFields_) {
        conditions.push_back(f + (orderNoCase_ && isOrderField(f) ? " COLLATE NOCASE = ?" : " = ?"));
        placementFields_.push_back(fieldIndex(f));
    }
    for (const auto& t : filter_) {
        conditions.push_back(t.op == "starts" ? t.field + " LIKE ? ESCAPE '\\'" : t.field + " " + t.op + " ?");
        placementFields_.push_back(fieldIndex(t.field));
    }
    std::vector<std::string> orderTerms;
    for (const auto& f : order_) {
        const std::string collate = orderNoCase_ ? " COLLATE NOCASE" : "";
        orderTerms.push_back(f + collate);
        placementFields_.push_back(fieldIndex(f));
    }
    orderTerms.push_back("rowid");

    // The order fields the link or an "=" term hold equal are the same in
    // every row of the view; leaving them out of the reading key lets SQLite
    // seek past the rows read.
    auto heldEqual = [&](const std::string& f) {
        return std::find(detailFields_.begin(), detailFields_.end(), f) != detailFields_.end() ||
               std::any_of(filter_.begin(), filter_.end(), [&](const FilterTerm& t) { return t.op == "=" && t.field == f; });
    };
    keyFields_.clear();
    for (const auto& f : order_)
        if (!heldEqual(f)) keyFields_.push_back(f);
    keyFields_.push_back("rowid");

    const std::string where = conditions.empty() ? "" : " WHERE " + joined(conditions, " AND ");
    viewConditions_ = conditions;
    viewOrder_ = " ORDER BY " + joined(orderTerms, ", ");
    rowidsSql_ = "SELECT " + joined(keyFields_, ", ") + " FROM " + def_.name;
    firstRowsSql_ = "SELECT " + joined(keyFields_, ", ") + ", " +
                    selectRowSql_.substr(7, selectRowSql_.find(" FROM ") - 7) + " FROM " + def_.name;
    scanSql_ = selectRowSql_.substr(0, selectRowSql_.find(" WHERE rowid = ?")) + where + viewOrder_;
    inViewSql_ = "SELECT 1 FROM " + def_.name + " WHERE rowid = ?" +
                 (conditions.empty() ? "" : " AND " + joined(conditions, " AND "));
    orderKeySql_ = rowidsSql_ + " WHERE rowid = ?";
}

bool Cursor::linkHasRow() const {
    return !master_ || (master_->active() && (master_->rowid_ != 0 || master_->inEdit()));
}

void Cursor::bindView(Statement& st, int first) const {
    int i = first;
    for (const auto& f : masterFields_) st.bind(i++, master_->field(f));
    for (const auto& t : filter_) st.bind(i++, t.op == "starts" ? Value(likePrefix(t.value.asString())) : t.value);
}

// --- row set ----------------------------------------------------------------------

// Starts the row set again and reads its first chunk; the rest is read when
// something needs it, with the link values of now (the master may put
// another row in its buffer meanwhile, for a calculation).
void Cursor::loadRowids() {
    rowids_.clear();
    clearOrderKeys();
    rowCache_.clear();
    broughtAlong_.clear();
    readAfter_.clear();
    linkValues_.clear();
    ++generation_;
    allRead_ = !linkHasRow();
    if (allRead_) return;
    for (const auto& f : masterFields_) linkValues_.push_back(master_->field(f));
    for (const auto& t : filter_) linkValues_.push_back(t.op == "starts" ? Value(likePrefix(t.value.asString())) : t.value);
    readChunk(kFirstChunk);
    rowSetJustRead_ = true;
}

// The condition "sorts after `readAfter_`" from key field `i` on, as the
// view's ORDER BY sorts (nulls first), with its values added to `params`.
// A key without nulls is one row-value comparison, which SQLite seeks with
// the order's index.
std::string Cursor::afterKeySql(size_t i, std::vector<Value>& params) const {
    auto term = [&](size_t k) {
        return orderNoCase_ && keyFields_[k] != "rowid" ? keyFields_[k] + " COLLATE NOCASE" : keyFields_[k];
    };
    if (std::none_of(readAfter_.begin() + long(i), readAfter_.end(), [](const Value& v) { return v.isNull(); })) {
        std::vector<std::string> left, right;
        for (size_t k = i; k < keyFields_.size(); ++k) {
            left.push_back(term(k));
            right.push_back("?");
            params.push_back(readAfter_[k]);
        }
        return "(" + joined(left, ", ") + ") > (" + joined(right, ", ") + ")";
    }
    const std::string& f = keyFields_[i];
    if (readAfter_[i].isNull()) return "(" + f + " IS NOT NULL OR (" + f + " IS NULL AND " + afterKeySql(i + 1, params) + "))";
    params.push_back(readAfter_[i]);
    params.push_back(readAfter_[i]);
    return "(" + term(i) + " > ? OR (" + term(i) + " = ? AND " + afterKeySql(i + 1, params) + "))";
}

// Reads up to `limit` more rows (all that are left when negative). The
// statement is done with before this returns: nothing stays open across what
// the caller does next, which may be a write or another program's turn.
// The first chunk brings its rows' fields along, so the current row and a
// grid's first screen are read with the row set, in one statement.
void Cursor::readChunk(int limit) {
    std::vector<std::string> conditions = viewConditions_;
    std::vector<Value> params = linkValues_;
    const bool first = rowids_.empty() && limit == kFirstChunk;
    if (!readAfter_.empty()) conditions.push_back(afterKeySql(0, params));
    const std::string where = conditions.empty() ? "" : " WHERE " + joined(conditions, " AND ");
    auto st = db_.prepared((first ? firstRowsSql_ : rowidsSql_) + where + viewOrder_ + " LIMIT ?");
    int p = 1;
    for (const auto& v : params) st->bind(p++, v);
    st->bind(p, Value(std::int64_t(limit)));
    const size_t key = keyFields_.size();
    int got = 0;
    std::vector<Value> last;
    if (first) changesAtChunk_ = sqlite3_total_changes64(db_.handle());
    while (st->step()) {
        rowids_.push_back(st->column(int(key - 1)).asInt());
        // The first screen's rows get theirs when a placement asks: the
        // opening of a view stays as cheap as its first screen.
        if (first) orderKeys_.push_back({});
        else orderKeys_.push_back(keptOrderKey(*st));
        if (first) {
            std::vector<Value>& fields = broughtAlong_[rowids_.back()];
            fields.resize(def_.fields.size());
            for (size_t i = 0; i < fields.size(); ++i) fields[i] = st->column(int(key + i));
        }
        ++got;
        if (limit >= 0 && got == limit) {
            last.clear();
            for (size_t k = 0; k < key; ++k) last.push_back(st->column(int(k)));
        }
    }
    allRead_ = limit < 0 || got < limit;
    readAfter_ = allRead_ ? std::vector<Value>{} : std::move(last);
}

void Cursor::readRowsUpTo(int count) {
    while (!allRead_ && (count < 0 || int(rowids_.size()) < count)) {
        const int known = int(rowids_.size());
        readChunk(count < 0 ? -1 : std::max({count - known, known, kChunk}));
    }
}

int Cursor::viewRowsRead() const {
    if (!active()) return 0;
    return int(rowids_.size()) + (state_ == CursorState::Insert ? 1 : 0);
}

// The place of a row of the view, reading on until it comes or the view ends.
int Cursor::findRowid(std::int64_t rowid) {
    size_t from = 0;
    for (;;) {
        auto it = std::find(rowids_.begin() + long(from), rowids_.end(), rowid);
        if (it != rowids_.end()) return int(it - rowids_.begin());
        if (allRead_) return -1;
        from = rowids_.size();
        readRowsUpTo(int(from) + std::max(int(from), kChunk));
    }
}

void Cursor::forEachStoredRow(const std::function<void(const std::vector<Value>&)>& each) {
    if (!active() || !linkHasRow()) return;
    readAllRows();  // the callback may write: no read of the set may be left for later
    auto st = db_.prepared(scanSql_);
    bindView(*st, 1);
    std::vector<Value> row(def_.fields.size());
    while (st->step()) {
        for (size_t i = 0; i < def_.fields.size(); ++i) {
            Value v = st->column(int(i));
            if (def_.fields[i].type == FieldType::Date && !v.isNull()) v = Value(v.asDate());
            row[i] = std::move(v);
        }
        each(row);
    }
}

int Cursor::primeiroParametro() const { return 1 + int(masterFields_.size() + filter_.size()); }

std::vector<Value> Cursor::aggregate(const std::string& selecao, const std::string& juncao,
                                     const std::vector<Value>& parametros) {
    if (!active() || !linkHasRow()) return {};
    // The view's parameters numbered, so that those of the select list and
    // the join, which come first in the text, keep their own numbers.
    std::vector<std::string> condicoes;
    for (const std::string& c : viewConditions_) {
        const auto marca = c.find('?');
        condicoes.push_back(def_.name + "." + c.substr(0, marca) + "?" + std::to_string(condicoes.size() + 1) +
                            c.substr(marca + 1));
    }
    auto st = db_.prepared("SELECT " + selecao + " FROM " + def_.name + " " + juncao +
                           (condicoes.empty() ? "" : " WHERE " + joined(condicoes, " AND ")));
    bindView(*st, 1);
    int i = primeiroParametro();
    for (const Value& v : parametros) st->bind(i++, v);
    std::vector<Value> linha;
    if (st->step())
        for (int c = 0; c < st->columnCount(); ++c) linha.push_back(st->column(c));
    return linha;
}

bool Cursor::inView(std::int64_t rowid) {
    if (!linkHasRow()) return false;
    auto st = db_.prepared(inViewSql_);
    st->bind(1, Value(rowid));
    bindView(*st, 2);
    return st->step();
}

namespace {

// A pick list shows each code padded to its field's width, then "- " and
// what it means ("NFS    - Nota Fiscal Servico"): a caption chosen from the
// list gives the field its code.
std::optional<std::string> codigoDaLegenda(const std::string& texto, size_t largura) {
    if (utf8Length(texto) <= largura) return std::nullopt;
    const std::string codigo = utf8Left(texto, largura);
    const std::string_view resto = std::string_view(texto).substr(codigo.size());
    const auto inicio = resto.find_first_not_of(' ');
    if (inicio == std::string_view::npos || resto.substr(inicio, 2) != "- ") return std::nullopt;
    return trimRight(codigo);
}

// Appends a stored value so that the bytes of two keys compare as SQLite's
// ORDER BY compares the values: nulls, then numbers by value, then text
// (under NOCASE with A to Z folded to a to z, as that collation does),
// shorter text first.
void acrescentaNaOrdem(std::string& out, const Statement::ColumnView& c, bool semCaixa) {
    using Type = Statement::ColumnView::Type;
    if (c.type == Type::Null) {
        out += '\x01';
        return;
    }
    if (c.type == Type::Integer || c.type == Type::Real) {
        out += '\x02';
        const double d = c.type == Type::Integer ? double(c.integer) : c.real;
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        bits = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
        for (int shift = 56; shift >= 0; shift -= 8) out += char((bits >> shift) & 0xFF);
        return;
    }
    out += '\x03';
    for (const char ch : c.text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (u == 0) {
            out += '\x00';
            out += '\xFF';
        } else {
            out += char(semCaixa && u >= 'A' && u <= 'Z' ? u + 32 : u);
        }
    }
    out += '\x00';
    out += '\x00';
}

}  // namespace

// The reading key of the statement's current row (its first columns, the
// rowid last), appended to the kept bytes in the form of acrescentaNaOrdem.
Cursor::OrderKeyRef Cursor::keptOrderKey(const Statement& st) {
    OrderKeyRef ref;
    ref.offset = std::uint32_t(orderKeyBytes_.size());
    const size_t n = keyFields_.size();
    for (size_t i = 0; i < n; ++i) acrescentaNaOrdem(orderKeyBytes_, st.columnView(int(i)), orderNoCase_ && i + 1 < n);
    ref.length = std::uint32_t(orderKeyBytes_.size() - ref.offset);
    return ref;
}

// The key of a stored row read now, kept; empty (first of all) for a row
// no longer stored.
Cursor::OrderKeyRef Cursor::readOrderKey(std::int64_t rowid) {
    auto st = db_.prepared(orderKeySql_);
    st->bind(1, Value(rowid));
    if (!st->step()) return OrderKeyRef{std::uint32_t(orderKeyBytes_.size()), 0};
    return keptOrderKey(*st);
}

std::string_view Cursor::orderKeyAt(size_t place) {
    OrderKeyRef& ref = orderKeys_[place];
    if (ref.length == OrderKeyRef::kUnread) ref = readOrderKey(rowids_[place]);
    return std::string_view(orderKeyBytes_).substr(ref.offset, ref.length);
}

void Cursor::clearOrderKeys() {
    orderKeys_.clear();
    orderKeyBytes_.clear();
}

// Where a stored row belongs among the view's rows: a binary search over the
// keys kept as the rows were read, in the view's own order, so a large view
// costs a few comparisons of bytes and one read of the new row's key. New
// rows usually go last, which takes one comparison.
int Cursor::orderedPlace(std::int64_t rowid, OrderKeyRef& ref) {
    readAllRows();
    ref = readOrderKey(rowid);
    // The bytes grow as probes read keys: the new key is copied once.
    const std::string key = orderKeyBytes_.substr(ref.offset, ref.length);
    const auto antes = [this, &key](size_t place) { return orderKeyAt(place) < key; };
    const int n = int(rowids_.size());
    if (n == 0 || antes(size_t(n - 1))) return n;
    int lo = 0, hi = n - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (antes(size_t(mid))) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

bool Cursor::placementChanged() const {
    if (bufferAtEdit_.size() != buffer_.size()) return true;
    return std::any_of(placementFields_.begin(), placementFields_.end(),
                       [&](int i) { return i >= 0 && !(buffer_[size_t(i)] == bufferAtEdit_[size_t(i)]); });
}

// Puts a row just written where the view's order wants it, and tells the grids.
void Cursor::placePosted(std::int64_t rowid, bool wasInsert) {
    rowCache_.erase(rowid);
    ++generation_;
    int from = -1;  // display place the row leaves
    if (wasInsert) {
        from = pendingPos_;
        pendingPos_ = -1;
    } else {
        if (!placementChanged()) {
            notify(CursorEvent::RecordChanged, pos_);
            return;
        }
        auto it = std::find(rowids_.begin(), rowids_.end(), rowid);
        if (it != rowids_.end()) {
            from = int(it - rowids_.begin());
            rowids_.erase(it);
            orderKeys_.erase(orderKeys_.begin() + from);
        }
    }
    if (!inView(rowid)) {
        // It stays current until the next move, as it was typed.
        if (from >= 0) notify(CursorEvent::RowRemoved, from);
        pos_ = rowids_.empty() ? -1 : std::clamp(from, 0, int(rowids_.size()) - 1);
        return;
    }
    OrderKeyRef ref;
    const int to = orderedPlace(rowid, ref);
    rowids_.insert(rowids_.begin() + to, rowid);
    orderKeys_.insert(orderKeys_.begin() + to, ref);
    pos_ = to;
    if (from == to) {
        notify(CursorEvent::RecordChanged, to);
        return;
    }
    if (from >= 0) notify(CursorEvent::RowRemoved, from);
    notify(CursorEvent::RowInserted, to);
}

void Cursor::forgetRow(std::int64_t rowid) {
    readAllRows();
    rowCache_.erase(rowid);
    ++generation_;
    auto it = std::find(rowids_.begin(), rowids_.end(), rowid);
    if (it == rowids_.end()) return;
    int at = int(it - rowids_.begin());
    rowids_.erase(it);
    orderKeys_.erase(orderKeys_.begin() + at);
    notify(CursorEvent::RowRemoved, at);
}

void Cursor::reloadKeepingCurrent() {
    int oldPos = pos_;
    loadRowids();
    const int at = rowid_ == 0 ? -1 : findRowid(rowid_);
    if (at >= 0) {
        pos_ = at;
        if (!inEdit()) {
            loadCurrent();
            runCalc();
        }
    } else if (!inEdit()) {
        readRowsUpTo(oldPos + 1);
        setPosition(rowids_.empty() ? -1 : std::clamp(oldPos, 0, int(rowids_.size()) - 1));
    }
    if (state_ == CursorState::Insert) pendingPos_ = std::clamp(pendingPos_, 0, int(rowids_.size()));
    notify(CursorEvent::DataSetChanged);
}

// Rows written inside the transaction that was rolled back are gone: read
// the row set again. An edit in progress keeps its values.
void Cursor::afterRollback() {
    if (active()) reloadKeepingCurrent();
}

void Cursor::invalidateRows() {
    rowCache_.clear();
    broughtAlong_.clear();
    ++generation_;
}

// --- rows ---------------------------------------------------------------------------

bool Cursor::readRow(std::int64_t rowid, std::vector<Value>& into, std::vector<Value>* stored, bool brought) {
    auto put = [&](size_t i, Value v) {
        if (stored) (*stored)[i] = v;
        if (def_.fields[i].type == FieldType::Date && !v.isNull()) v = Value(v.asDate());
        into[i] = std::move(v);
    };
    into.resize(def_.fields.size());
    if (stored) stored->resize(def_.fields.size());
    // A row the first chunk brought is taken once, while this connection has
    // written nothing since; after that the row is read again.
    if (!broughtAlong_.empty() && sqlite3_total_changes64(db_.handle()) != changesAtChunk_) broughtAlong_.clear();
    if (auto it = broughtAlong_.find(rowid); brought && it != broughtAlong_.end()) {
        for (size_t i = 0; i < def_.fields.size(); ++i) put(i, std::move(it->second[i]));
        broughtAlong_.erase(it);
        return true;
    }
    auto st = db_.prepared(selectRowSql_);
    st->bind(1, Value(rowid));
    if (!st->step()) return false;
    for (size_t i = 0; i < def_.fields.size(); ++i) put(i, st->column(int(i)));
    return true;
}

void Cursor::clearBuffer() {
    for (auto& v : buffer_) v = Value();
    for (auto& v : calc_) v = Value();
}

// The row the row set was just read with may come from its first chunk;
// any other move, and every edit, reads the row as stored now.
void Cursor::loadCurrent(std::vector<Value>* stored) {
    const bool brought = rowSetJustRead_ && !stored;
    rowSetJustRead_ = false;
    if (rowid_ == 0 || !readRow(rowid_, buffer_, stored, brought)) {
        rowid_ = 0;
        clearBuffer();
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

// The calculated fields of a row that is not the current one: the row takes
// the buffer's place while the calc rules run, then everything is put back.
std::vector<Value> Cursor::calcFor(std::int64_t rowid, std::vector<Value> stored) {
    if (calcNames_.empty() || inCalc_) {
        stored.resize(def_.fields.size() + calcNames_.size());
        return stored;
    }
    struct Restore {
        Cursor& c;
        std::vector<Value> calc;
        std::int64_t rowid;
        CursorState state;
        ~Restore() {
            std::swap(c.calc_, calc);
            c.rowid_ = rowid;
            c.state_ = state;
        }
    } restore{*this, calc_, rowid_, state_};
    std::swap(buffer_, stored);
    rowid_ = rowid;
    state_ = CursorState::Browse;
    try {
        runCalc();
    } catch (...) {
        for (auto& v : calc_) v = Value();  // a row whose calculation fails shows blanks
    }
    std::swap(buffer_, stored);
    stored.insert(stored.end(), calc_.begin(), calc_.end());
    return stored;
}

void Cursor::setPosition(int pos) {
    pos_ = pos;
    eof_ = bof_ = false;
    rowid_ = (pos >= 0 && pos < int(rowids_.size())) ? rowids_[size_t(pos)] : 0;
    loadCurrent();
    runCalc();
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

// --- read path ------------------------------------------------------------------------

int Cursor::viewRowCount() {
    readAllRows();
    return viewRowsRead();
}

int Cursor::viewRowTotal() {
    if (!active()) return 0;
    if (allRead_) return viewRowsRead();
    const std::vector<Value> counted = aggregate("COUNT(*)");
    const int stored = counted.empty() ? 0 : int(counted[0].asInt());
    // Rows read already are counted even if another program deleted them since.
    return std::max(stored, int(rowids_.size())) + (state_ == CursorState::Insert ? 1 : 0);
}

int Cursor::viewPosition() const {
    if (state_ == CursorState::Insert) return pendingPos_;
    if (pos_ >= 0 && pos_ < int(rowids_.size()) && rowids_[size_t(pos_)] == rowid_) return pos_;
    return -1;
}

std::vector<Value> Cursor::viewRow(int row) {
    const std::int64_t rowid = viewRowid(row);
    const bool typed = state_ == CursorState::Insert && row == pendingPos_;
    if (rowid == 0 && !typed) return {};
    return rowValues(rowid);
}

std::vector<Value> Cursor::rowValues(std::int64_t rowid) {
    const bool inserting = state_ == CursorState::Insert;
    if ((rowid == 0 && inserting) || (rowid != 0 && rowid == rowid_ && !inserting)) {
        std::vector<Value> values = buffer_;
        values.insert(values.end(), calc_.begin(), calc_.end());
        return values;
    }
    if (rowid == 0) return {};
    if (auto it = rowCache_.find(rowid); it != rowCache_.end()) return it->second;
    std::vector<Value> stored;
    if (!readRow(rowid, stored, nullptr, true)) {
        // Gone since the row set was read: blank until the view is read again.
        return std::vector<Value>(def_.fields.size() + calcNames_.size());
    }
    std::vector<Value> values = calcFor(rowid, std::move(stored));
    if (rowCache_.size() >= kRowCacheLimit) rowCache_.clear();
    rowCache_.emplace(rowid, values);
    return values;
}

std::int64_t Cursor::viewRowid(int row) {
    const bool inserting = state_ == CursorState::Insert;
    if (!active() || row < 0 || (inserting && row == pendingPos_)) return 0;
    const int stored = inserting && row > pendingPos_ ? row - 1 : row;
    readRowsUpTo(stored + 1);
    return stored < int(rowids_.size()) ? rowids_[size_t(stored)] : 0;
}

Value Cursor::viewValue(int row, FieldHandle h) {
    std::vector<Value> values = viewRow(row);
    if (h < 0 || size_t(h) >= values.size()) return Value();
    return values[size_t(h)];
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
    clearOrderKeys();
    allRead_ = true;
    readAfter_.clear();
    rowCache_.clear();
    broughtAlong_.clear();
    pos_ = pendingPos_ = -1;
    rowid_ = 0;
    clearBuffer();
    notify(CursorEvent::Closed);
    detailsFollow();
}

void Cursor::refresh() {
    if (!active()) return;
    checkBrowseMode();
    reloadKeepingCurrent();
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
    rowSetJustRead_ = false;
    checkBrowseMode();
    // A pending edit of a detail is stored before the master moves away from it.
    for (auto* d : details_) d->checkBrowseMode();
    for (auto* r : rules_) r->beforeScroll(*this);
    move();
    for (auto* r : rules_) r->afterScroll(*this);
    notify(CursorEvent::Scrolled, viewPosition());
    detailsFollow();
}

void Cursor::first() {
    scrollTo([&] { goFirst(); });
}

void Cursor::last() {
    scrollTo([&] {
        readAllRows();
        setPosition(int(rowids_.size()) - 1);
        eof_ = true;
    });
}

// At the last row, next leaves the row current and sets eof; prior at the
// first row sets bof. So "first(); while (!eof()) { ...; next(); }" visits all.
void Cursor::next() {
    scrollTo([&] {
        readRowsUpTo(pos_ + 2);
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
        if (recNo >= 0) readRowsUpTo(recNo + 1);
        if (recNo < 0 || recNo >= int(rowids_.size())) throw StoreError("Registro inexistente.");
        setPosition(recNo);
    });
}

void Cursor::moveToRowid(std::int64_t rowid) {
    scrollTo([&] {
        const int at = findRowid(rowid);
        if (at < 0) throw StoreError("Registro inexistente.");
        setPosition(at);
    });
}

void Cursor::goFirst() {
    setPosition(rowids_.empty() ? -1 : 0);
    bof_ = true;
}

bool Cursor::eof() { return rowids_.empty() || eof_; }
bool Cursor::bof() { return rowids_.empty() || bof_; }
bool Cursor::isEmpty() { return rowids_.empty(); }
int Cursor::recordCount() {
    readAllRows();
    return int(rowids_.size());
}

int Cursor::recNo() {
    if (rowids_.empty()) return -1;
    return std::clamp(pos_, 0, int(rowids_.size()) - 1);
}

bool Cursor::locate(const std::vector<std::string>& fields, const std::vector<Value>& values) {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    checkBrowseMode();
    if (!linkHasRow()) return false;
    readAllRows();
    std::vector<std::string> conditions;
    std::vector<Value> wanted;
    for (size_t i = 0; i < fields.size(); ++i) {
        int fi = fieldIndex(fields[i]);
        if (fi < 0 || fi >= int(def_.fields.size())) throw std::logic_error("campo inexistente " + fields[i]);
        conditions.push_back(def_.fields[size_t(fi)].name + " = ?");
        wanted.push_back(convert(def_.fields[size_t(fi)], values[i]));
    }
    // The view's own conditions come first, so bindView numbers them from 1.
    std::vector<std::string> all = viewConditions_;
    all.insert(all.end(), conditions.begin(), conditions.end());
    const std::string where = all.empty() ? "" : " WHERE " + joined(all, " AND ");
    auto st = db_.prepared("SELECT rowid FROM " + def_.name + where + viewOrder_ + " LIMIT 1");
    int next = 1 + int(masterFields_.size() + filter_.size());
    bindView(*st, 1);
    for (const auto& v : wanted) st->bind(next++, v);
    if (!st->step()) return false;
    std::int64_t found = st->column(0).asInt();
    scrollTo([&] {
        auto it = std::find(rowids_.begin(), rowids_.end(), found);
        if (it == rowids_.end()) {
            loadRowids();
            readAllRows();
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
    startInsert(false);
}

void Cursor::append() {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    checkBrowseMode();
    for (auto* r : rules_) r->beforeInsert(*this);
    startInsert(true);
}

void Cursor::startInsert(bool atEnd) {
    if (atEnd) readAllRows();
    const int n = int(rowids_.size());
    pendingPos_ = atEnd || n == 0 ? n : std::clamp(pos_, 0, n);
    state_ = CursorState::Insert;
    modified_ = false;
    rowid_ = 0;
    clearBuffer();
    if (master_)
        for (size_t i = 0; i < detailFields_.size(); ++i)
            buffer_[size_t(fieldIndex(detailFields_[i]))] = master_->field(masterFields_[i]);
    runCalc();
    notify(CursorEvent::RowInserted, pendingPos_);
    notify(CursorEvent::StateChanged, pendingPos_);
    for (auto* r : rules_) r->afterInsert(*this);
    detailsFollow();
}

// The current row was deleted by another program since the view read it
// (found when it was made current, or now): nothing is written for it, and
// the view is read again, so the rows deleted with it go from the grids too.
void Cursor::currentRowGone() {
    rowid_ = 0;
    reloadKeepingCurrent();
    for (auto* r : rules_) r->afterScroll(*this);
    notify(CursorEvent::Scrolled, viewPosition());
    detailsFollow();
    throw RowChangedError(kRowGone);
}

void Cursor::edit() {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    if (inEdit()) return;
    if (isEmpty()) {
        insert();
        return;
    }
    if (rowid_ == 0) currentRowGone();
    for (auto* r : rules_) r->beforeEdit(*this);
    // The other data module or another program may have changed the row.
    loadCurrent(&storedAtEdit_);
    if (rowid_ == 0) currentRowGone();
    runCalc();
    bufferAtEdit_ = buffer_;
    state_ = CursorState::Edit;
    modified_ = false;
    notify(CursorEvent::StateChanged, viewPosition());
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

std::int64_t Cursor::insertRow() {
    auto st = db_.prepared(insertSql_);
    int p = 1;
    for (size_t i = 0; i < def_.fields.size(); ++i)
        if (def_.fields[i].type != FieldType::AutoInc) st->bind(p++, buffer_[i]);
    while (st->step()) {}
    return db_.lastInsertRowid();
}

// Only the fields the edit changed are written, so an edit of one amount does
// not rewrite the row's index entries; every field is compared with what the
// edit started from, so a row changed elsewhere in the meantime is not
// overwritten. One statement per set of changed fields, kept by the cache.
void Cursor::updateRow() {
    std::vector<std::string> sets;
    std::vector<size_t> changed;
    for (size_t i = 0; i < def_.fields.size(); ++i) {
        if (def_.fields[i].type == FieldType::AutoInc || buffer_[i] == bufferAtEdit_[i]) continue;
        sets.push_back(def_.fields[i].name + " = ?");
        changed.push_back(i);
    }
    if (sets.empty()) sets.push_back("rowid = rowid");  // still tells whether the row is there as it was
    auto st = db_.prepared("UPDATE " + def_.name + " SET " + joined(sets, ", ") + updateWhere_);
    int p = 1;
    for (size_t i : changed) st->bind(p++, buffer_[i]);
    st->bind(p++, Value(rowid_));
    for (size_t i = 0; i < def_.fields.size(); ++i)
        if (def_.fields[i].type != FieldType::AutoInc) st->bind(p++, storedAtEdit_[i]);
    while (st->step()) {}
    if (sqlite3_changes(db_.handle()) == 0) throw RowChangedError(kRowChangedOnPost);
}

void Cursor::post() {
    if (!inEdit()) throw StoreError("A tabela " + name_ + " não está em edição.");
    for (auto* r : rules_) r->beforePost(*this);
    checkRequired();
    readAllRows();  // the row is placed among all of them, and nothing is read after the write
    const bool wasInsert = state_ == CursorState::Insert;
    std::int64_t id = rowid_;
    try {
        // Outside an explicit transaction each write commits on its own, and
        // synchronous=FULL makes it durable before post returns.
        if (wasInsert) id = insertRow();
        else updateRow();
    } catch (const std::exception& e) {
        for (auto* r : rules_) r->postError(*this, e);
        throw;
    }
    state_ = CursorState::Browse;
    modified_ = false;
    rowid_ = id;
    eof_ = bof_ = false;
    loadCurrent();
    runCalc();
    placePosted(id, wasInsert);
    notify(CursorEvent::StateChanged, viewPosition());
    for (auto* r : rules_) r->afterPost(*this);
    detailsFollow();
}

void Cursor::cancel() {
    if (!inEdit()) return;
    for (auto* r : rules_) r->beforeCancel(*this);
    const bool wasInsert = state_ == CursorState::Insert;
    state_ = CursorState::Browse;
    modified_ = false;
    if (wasInsert) {
        int pending = pendingPos_;
        pendingPos_ = -1;
        notify(CursorEvent::RowRemoved, pending);
        setPosition(rowids_.empty() ? -1 : std::clamp(pos_, 0, int(rowids_.size()) - 1));
    } else {
        loadCurrent();
        runCalc();
        notify(CursorEvent::RecordChanged, viewPosition());
    }
    notify(CursorEvent::StateChanged, viewPosition());
    for (auto* r : rules_) r->afterCancel(*this);
    detailsFollow();
}

void Cursor::remove() {
    if (!active()) throw StoreError("A tabela " + name_ + " não está aberta.");
    if (state_ == CursorState::Insert) {
        cancel();
        return;
    }
    if (isEmpty()) throw StoreError("Não há registro para excluir em " + name_ + ".");
    if (rowid_ == 0) currentRowGone();
    // A refusal here leaves an edit in progress as it was.
    for (auto* r : rules_) r->beforeDelete(*this);
    if (state_ == CursorState::Edit) {
        state_ = CursorState::Browse;
        modified_ = false;
    }
    for (auto* r : rules_) r->beforeScroll(*this);
    readAllRows();
    const std::int64_t id = rowid_;
    const int changed = db_.run(deleteSql_, {Value(id)});
    auto it = std::find(rowids_.begin(), rowids_.end(), id);
    int pos = it == rowids_.end() ? pos_ : int(it - rowids_.begin());
    forgetRow(id);
    setPosition(rowids_.empty() ? -1 : std::clamp(pos, 0, int(rowids_.size()) - 1));
    if (changed == 0) {
        notify(CursorEvent::Scrolled, viewPosition());
        throw RowChangedError(kRowGone);
    }
    for (auto* r : rules_) r->afterDelete(*this);
    for (auto* r : rules_) r->afterScroll(*this);
    notify(CursorEvent::Scrolled, viewPosition());
    detailsFollow();
}

// --- fields -----------------------------------------------------------------------

FieldHandle Cursor::fieldIndex(const std::string& field) const {
    auto it = handles_.find(upper(field));
    return it == handles_.end() ? -1 : it->second;
}

FieldHandle Cursor::handle(const std::string& f) const {
    FieldHandle h = fieldIndex(f);
    if (h < 0) throw std::logic_error("campo inexistente " + f + " em " + name_);
    return h;
}

bool Cursor::hasField(const std::string& f) const { return fieldIndex(f) >= 0; }

const Value& Cursor::field(FieldHandle h) const {
    if (h >= 0 && size_t(h) < buffer_.size()) return buffer_[size_t(h)];
    if (h >= 0 && size_t(h) - buffer_.size() < calc_.size()) return calc_[size_t(h) - buffer_.size()];
    throw std::logic_error("campo inexistente em " + name_);
}

Value Cursor::field(const std::string& f) const { return field(handle(f)); }

std::vector<std::string> Cursor::fieldNames() const {
    std::vector<std::string> names;
    for (const auto& f : def_.fields) names.push_back(f.name);
    return names;
}

Value Cursor::convert(const FieldDef& f, const Value& v) const {
    if (v.isNull()) return v;
    switch (f.type) {
        case FieldType::Text: {
            // Refused, never cut: a value cut short would be stored as
            // another one (a series "AAAAAAAA" as "AAAAA").
            std::string s = trimRight(v.isDate() ? v.asDate()->display() : v.asString());
            if (auto codigo = codigoDaLegenda(s, size_t(f.width))) s = *codigo;
            if (utf8Length(s) > size_t(f.width))
                throw RangeError("O campo " + f.name + " aceita no máximo " + std::to_string(f.width) +
                                 " caracteres.");
            return s.empty() ? Value() : Value(s);
        }
        case FieldType::Integer:
        case FieldType::AutoInc: {
            if (v.isText()) {
                auto n = parseInteger(v.asString());
                if (!n) throw ValueTypeError("'" + v.asString() + "' não é um valor inteiro válido.");
                return Value(std::int64_t(*n));
            }
            if (v.isReal()) return Value(std::int64_t(std::llround(v.asDouble())));
            return Value(v.asInt());
        }
        case FieldType::Date: {
            if (auto d = v.asDate()) return Value(*d);
            throw ValueTypeError("'" + v.asString() + "' não é uma data válida.");
        }
        case FieldType::Money:
        case FieldType::Real: {
            if (v.isText()) {
                auto d = parseDecimal(v.asString());
                if (!d) throw ValueTypeError("'" + v.asString() + "' não é um valor numérico válido.");
                // Amounts and rates are kept and declared in centavos and
                // hundredths: a third decimal would be rounded somewhere.
                if (decimalPlaces(v.asString()) > 2)
                    throw ValueTypeError("O campo " + f.name + " aceita no máximo duas casas decimais: '" +
                                         v.asString() + "'.");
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
    if (i < 0 || i >= int(def_.fields.size())) {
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
    ++generation_;
    runCalc();
    notify(CursorEvent::RecordChanged, viewPosition());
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
