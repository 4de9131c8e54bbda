#pragma once
// A view over one table: an ordering index, an optional master link that keeps
// only the rows whose link fields equal the master's current row, a filter,
// a record buffer and the insert/edit/post/cancel/delete cycle with its events.
//
// The cursor knows no business rule. Rules are `CursorRules` objects attached
// to it; their events run in the order they were attached.
//
// The view keeps the rowids of its rows in order, read as they are needed:
// opening reads a first chunk, and only what needs every row (the last row,
// the count, placing a posted row, locate, a write) reads the rest. No
// statement stays open between two reads, so a half-read view holds no lock.
// A post places its row among them and a delete takes it out, so editing
// costs the same in a view of 100 rows and of 100k. Grids read any row through `viewRow`/`viewValue`, which
// never move the current row nor run an event, and follow the view through
// row-level notices.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/value.h"
#include "store/schema.h"

namespace zim {

class Cursor;
class Database;
class Statement;

enum class CursorState { Closed, Browse, Insert, Edit };

class CursorRules {
public:
    virtual ~CursorRules() = default;
    virtual void afterOpen(Cursor&) {}
    virtual void beforeClose(Cursor&) {}
    virtual void beforeInsert(Cursor&) {}
    virtual void afterInsert(Cursor&) {}
    virtual void beforeEdit(Cursor&) {}
    virtual void afterEdit(Cursor&) {}
    virtual void beforePost(Cursor&) {}
    virtual void afterPost(Cursor&) {}
    virtual void beforeCancel(Cursor&) {}
    virtual void afterCancel(Cursor&) {}
    virtual void beforeDelete(Cursor&) {}
    virtual void afterDelete(Cursor&) {}
    virtual void beforeScroll(Cursor&) {}
    virtual void afterScroll(Cursor&) {}
    // Fills the calculated fields of the row in the buffer. It also runs for
    // rows read by grids (`viewRow`), with that row in the buffer for the
    // duration of the call, so it must only read fields and other views.
    virtual void calcFields(Cursor&) {}
    // A post failed with `error`. A handler may throw a message of its own in
    // its place; when none does, the store error itself propagates.
    virtual void postError(Cursor&, const std::exception& /*error*/) {}
    // A text typed for `field`. Return true when the handler stored the value
    // itself (normalised, parsed or refused); false lets the cursor parse it.
    virtual bool setText(Cursor&, const std::string& /*field*/, const std::string& /*text*/) { return false; }
    // The field already reads as its new value; throwing refuses it and the
    // previous value comes back.
    virtual void validate(Cursor&, const std::string& /*field*/) {}
    virtual void change(Cursor&, const std::string& /*field*/) {}
};

// What happened to a cursor, for views (grid models) that mirror it.
// Rows are positions in the view as `viewRow` numbers them: a row being
// inserted counts, at the place where it is typed.
enum class CursorEvent {
    Opened,          // the whole row set is new
    Closed,          // no rows
    DataSetChanged,  // the whole row set was read again
    Scrolled,        // the current row moved to `row`
    StateChanged,    // browse, insert or edit began or ended
    RecordChanged,   // a field of the buffer changed (the row at `row`)
    RowInserted,     // a row appeared at `row`
    RowRemoved,      // the row at `row` went away
};

struct CursorNotice {
    CursorEvent event;
    int row = -1;
};

using CursorListener = std::function<void(Cursor&, const CursorNotice&)>;

// Keeps a listener attached while it lives; ends by itself when the cursor
// goes first.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset();

private:
    friend class Cursor;
    struct Listeners;
    std::weak_ptr<Listeners> list_;
    int id_ = 0;
};

struct FilterTerm {
    std::string field;
    std::string op;  // "=", "<>", "<", "<=", ">", ">=", or "starts" (a literal prefix, any case)
    Value value;
};

// A field reached by position, resolved once by `Cursor::handle`: stored
// fields first, calculated fields after them.
using FieldHandle = int;

class Cursor {
public:
    Cursor(Database& db, const TableDef& def, std::string name);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const std::string& name() const { return name_; }
    const TableDef& table() const { return def_; }
    Database& database() const { return db_; }

    // --- configuration --------------------------------------------------------
    // Orders by a named index of the table, or by the primary key when empty.
    void setIndexName(const std::string& indexName);
    void setOrderFields(std::vector<std::string> fields, bool caseInsensitive = false);
    // Follows `master`: shows only the rows whose `detailFields` equal the
    // master's current `masterFields`; new rows take those values.
    void setMasterLink(Cursor* master, std::vector<std::string> detailFields, std::vector<std::string> masterFields);
    void clearMasterLink();
    Cursor* master() const { return master_; }
    void setFilter(std::vector<FilterTerm> terms);
    void clearFilter();
    void setMaximum(const std::string& field, double maximum);
    // Refuse nulls in the fields marked "post" (the main data module's views do).
    void setPostRequired(bool on) { postRequired_ = on; }
    void addCalcField(const std::string& field);
    void addRules(CursorRules* rules) { rules_.push_back(rules); }
    // A listener for as long as the returned subscription lives.
    [[nodiscard]] Subscription subscribe(CursorListener listener);

    // --- lifecycle --------------------------------------------------------------
    void open();
    void close();  // pending changes are discarded unless a before-close rule posts them
    bool active() const { return state_ != CursorState::Closed; }
    CursorState state() const { return state_; }
    bool inEdit() const { return state_ == CursorState::Insert || state_ == CursorState::Edit; }
    bool modified() const { return modified_; }
    // Reads the row set again (rows written by other views or programs),
    // keeping the current row when it is still there.
    void refresh();

    // --- navigation (each first stores or drops a pending edit) ---------------
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int recNo);  // 0-based
    void moveToRowid(std::int64_t rowid);  // a row of the view, by its rowid
    bool eof();
    bool bof();
    bool isEmpty();
    int recordCount();
    int recNo();  // 0-based position, -1 when empty
    bool locate(const std::vector<std::string>& fields, const std::vector<Value>& values);
    // Posts a modified pending edit, cancels an untouched one.
    void checkBrowseMode();

    // --- editing ----------------------------------------------------------------
    // A new row before the current one; `append` puts it after the last.
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();

    // --- fields -------------------------------------------------------------------
    bool hasField(const std::string& field) const;
    FieldHandle handle(const std::string& field) const;  // logic_error when unknown
    Value field(const std::string& field) const;
    const Value& field(FieldHandle h) const;
    std::string asString(const std::string& f) const { return field(f).asString(); }
    std::int64_t asInt(const std::string& f) const { return field(f).asInt(); }
    double asDouble(const std::string& f) const { return field(f).asDouble(); }
    bool isNull(const std::string& f) const { return field(f).isNull(); }
    // Sets a value: text loses trailing blanks (an empty text is null) and
    // is refused with RangeError when wider than its field, save a pick
    // list's caption, which gives its code; amounts and rates typed as text
    // take at most two decimals (ValueTypeError); maximums are refused with RangeError;
    // validate and change rules run, and a refusal restores the old value.
    void set(const std::string& field, const Value& value);
    // A typed text: the set-text rules first, then the field's own parsing
    // (dd/mm/yyyy dates, "," decimals).
    void setText(const std::string& field, const std::string& text);
    // Calculated fields are written by calc-fields rules only.
    void setCalc(const std::string& field, const Value& value);
    std::vector<std::string> fieldNames() const;
    std::vector<std::string> calcFieldNames() const { return calcNames_; }
    std::optional<double> maximumOf(const std::string& field) const;

    // Rowid of the current row (0 when none), for cursors over the same table.
    std::int64_t currentRowid() const { return rowid_; }

    // --- read path for grids ----------------------------------------------------
    // Rows as a grid shows them: the stored rows in order, plus the row being
    // inserted at the place it is typed. Reading never moves the current row
    // and runs no event but calc-fields; the current row reads from the buffer,
    // so an edit in progress shows as typed.
    int viewRowCount();  // every row of the view (reads what is still unread)
    // The same number without reading the rows: one count by the view's index
    // while rows are left unread.
    int viewRowTotal();
    int viewPosition() const;  // the current row's place, -1 when none
    std::vector<Value> viewRow(int row);  // stored fields, then calculated ones
    std::int64_t viewRowid(int row);  // 0 for the row being inserted
    // The rows read so far, for grids that grow as they are scrolled: the
    // first `viewRowsRead()` rows are known without reading anything.
    int viewRowsRead() const;
    bool allRowsRead() const { return allRead_; }
    // Reads until at least `count` rows of the view are known or none is left.
    void readRowsUpTo(int count);
    // The same by rowid, for models that keep rowids; 0 is the row being
    // inserted. A row gone since it was listed reads as blanks.
    std::vector<Value> rowValues(std::int64_t rowid);
    // Every stored row of the view in the view's order, with its stored
    // fields only (no calculated ones), read by one statement: for work over
    // a whole view (listings, totals) that must not read it row by row. A
    // row being typed is not among them.
    void forEachStoredRow(const std::function<void(const std::vector<Value>&)>& each);
    // One row of aggregates over the view's stored rows, in SQL: `selecao`
    // is the select list, `juncao` joins other rows to the view's table
    // (named by it) and `parametros` are bound after the view's own
    // conditions, as ?N numbered from `primeiroParametro()`. Empty when the
    // view is closed or its master has no row.
    std::vector<Value> aggregate(const std::string& selecao, const std::string& juncao = {},
                                 const std::vector<Value>& parametros = {});
    int primeiroParametro() const;
    Value viewValue(int row, FieldHandle h);
    // Rows read by grids are kept in a small cache; rules whose calculated
    // fields depend on something outside the row call this when it changes.
    void invalidateRows();
    // Grows whenever the row set, a stored row or the buffer changes, so a
    // rule can tell whether values it derived from this view are still good
    // (see PerMasterRow).
    std::uint64_t generation() const { return generation_; }

private:
    FieldHandle fieldIndex(const std::string& field) const;
    bool linkHasRow() const;
    void bindView(Statement& st, int first) const;
    void rebuildViewSql();
    void loadRowids();
    void readChunk(int limit);
    std::string afterKeySql(size_t i, std::vector<Value>& params) const;
    void readAllRows() { readRowsUpTo(-1); }
    int findRowid(std::int64_t rowid);
    void reloadKeepingCurrent();
    void afterRollback();
    // `brought`: the row may come from what the first chunk brought along.
    bool readRow(std::int64_t rowid, std::vector<Value>& into, std::vector<Value>* stored = nullptr,
                 bool brought = false);
    void loadCurrent(std::vector<Value>* stored = nullptr);
    void clearBuffer();
    void runCalc();
    std::vector<Value> calcFor(std::int64_t rowid, std::vector<Value> stored);
    void setPosition(int pos);
    void goFirst();
    void scrollTo(const std::function<void()>& move);
    void notify(CursorEvent e, int row = -1);
    void masterChanged();
    void detailsFollow();
    void checkRequired() const;
    Value convert(const FieldDef& f, const Value& v) const;
    void checkRange(const FieldDef& f, const Value& v) const;
    std::int64_t insertRow();
    void updateRow();
    bool inView(std::int64_t rowid);
    // A row's order key in orderKeyBytes_; unread for the rows of the
    // first chunk until a placement probes them.
    struct OrderKeyRef {
        static constexpr std::uint32_t kUnread = std::uint32_t(-1);
        std::uint32_t offset = 0, length = kUnread;
    };
    OrderKeyRef keptOrderKey(const Statement& st);
    OrderKeyRef readOrderKey(std::int64_t rowid);
    std::string_view orderKeyAt(std::size_t place);
    void clearOrderKeys();
    int orderedPlace(std::int64_t rowid, OrderKeyRef& ref);
    void placePosted(std::int64_t rowid, bool wasInsert);
    bool placementChanged() const;
    void startInsert(bool atEnd);
    void forgetRow(std::int64_t rowid);
    [[noreturn]] void currentRowGone();

    Database& db_;
    const TableDef& def_;
    std::string name_;
    CursorState state_ = CursorState::Closed;
    int rollbackListener_ = 0;

    // Row SQL of the table, built once.
    std::string selectRowSql_, insertSql_, updateWhere_, deleteSql_;
    // SQL of the view's row set, built when its order, link or filter changes.
    std::string rowidsSql_, firstRowsSql_, inViewSql_, orderKeySql_, scanSql_;
    std::vector<std::string> viewConditions_;  // link and filter, with their placeholders
    std::string viewOrder_;                    // " ORDER BY ...", rowid last

    std::vector<std::string> order_;
    bool orderNoCase_ = false;
    Cursor* master_ = nullptr;
    std::vector<std::string> detailFields_, masterFields_;
    std::vector<Cursor*> details_;
    std::vector<FilterTerm> filter_;
    std::map<std::string, double> maximums_;
    bool postRequired_ = false;
    std::vector<CursorRules*> rules_;
    std::shared_ptr<Subscription::Listeners> listeners_;
    std::unordered_map<std::string, FieldHandle> handles_;
    std::vector<int> placementFields_;  // fields whose change may move a row or take it out of the view

    // The view's rows read so far, in order. While `allRead_` is false the
    // rest is read after `readAfter_` (the order key of the last row read,
    // without the fields the link or filter hold equal) with the link values
    // the set was first read with.
    std::vector<std::int64_t> rowids_;
    // The reading key of each row of rowids_, at the same place, as bytes
    // that compare in the view's order: where a posted row goes is found
    // without asking the store about the rows around it. The bytes of all
    // keys are in one string and each row holds only where its key is, so a
    // row put in the middle of a large view moves as little as its rowid,
    // and a reload lets them all go at once.
    std::vector<OrderKeyRef> orderKeys_;
    std::string orderKeyBytes_;
    bool allRead_ = true;
    std::vector<Value> readAfter_;
    std::vector<Value> linkValues_;
    std::vector<std::string> keyFields_;  // order fields that vary in the view, then rowid
    int pos_ = -1;
    int pendingPos_ = -1;  // place of the row being inserted
    bool eof_ = false, bof_ = false;
    std::int64_t rowid_ = 0;  // current row; 0 when none
    std::vector<Value> buffer_;
    std::vector<Value> storedAtEdit_;  // the row as stored when the edit began
    std::vector<Value> bufferAtEdit_;  // the same, as the buffer holds it
    std::vector<std::string> calcNames_;
    std::vector<Value> calc_;
    bool modified_ = false;
    bool inCalc_ = false;
    std::uint64_t generation_ = 0;
    std::unordered_map<std::int64_t, std::vector<Value>> rowCache_;
    // The stored fields of the rows the first chunk read, each taken once by
    // readRow while the connection's count of changes is still `changesAtChunk_`.
    std::unordered_map<std::int64_t, std::vector<Value>> broughtAlong_;
    std::int64_t changesAtChunk_ = 0;
    bool rowSetJustRead_ = false;  // the next loadCurrent belongs to the reading of the row set
};

}  // namespace zim
