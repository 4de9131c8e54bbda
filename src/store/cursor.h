#pragma once
// A view over one table: an ordering index, an optional master link that keeps
// only the rows whose link fields equal the master's current row, a filter,
// a record buffer and the insert/edit/post/cancel/delete cycle with its events.
//
// The cursor knows no business rule. Rules are `CursorRules` objects attached
// to it; their events run in the order they were attached.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/value.h"
#include "store/schema.h"

namespace zim {

class Cursor;
class Database;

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
enum class CursorEvent { Opened, Closed, Scrolled, RecordChanged, StateChanged, DataSetChanged };

struct FilterTerm {
    std::string field;
    std::string op;  // "=", "<>", "<", "<=", ">", ">="
    Value value;
};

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
    void addListener(std::function<void(Cursor&, CursorEvent)> listener) { listeners_.push_back(std::move(listener)); }

    // --- lifecycle --------------------------------------------------------------
    void open();
    void close();  // pending changes are discarded unless a before-close rule posts them
    bool active() const { return state_ != CursorState::Closed; }
    CursorState state() const { return state_; }
    bool inEdit() const { return state_ == CursorState::Insert || state_ == CursorState::Edit; }
    bool modified() const { return modified_; }
    void refresh();

    // --- navigation (each first stores or drops a pending edit) ---------------
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int recNo);  // 0-based
    bool eof();
    bool bof();
    bool isEmpty();
    int recordCount();
    int recNo();  // 0-based position, -1 when empty
    bool locate(const std::vector<std::string>& fields, const std::vector<Value>& values);
    // Posts a modified pending edit, cancels an untouched one.
    void checkBrowseMode();

    // --- editing ----------------------------------------------------------------
    void insert();
    void append() { insert(); }
    void edit();
    void post();
    void cancel();
    void remove();

    // --- fields -------------------------------------------------------------------
    bool hasField(const std::string& field) const;
    Value field(const std::string& field) const;
    std::string asString(const std::string& f) const { return field(f).asString(); }
    std::int64_t asInt(const std::string& f) const { return field(f).asInt(); }
    double asDouble(const std::string& f) const { return field(f).asDouble(); }
    bool isNull(const std::string& f) const { return field(f).isNull(); }
    // Sets a value: text is cut to the field's width and loses trailing
    // blanks (an empty text is null); maximums are refused with RangeError;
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

private:
    int fieldIndex(const std::string& field) const;
    std::string whereClause(std::vector<Value>& params) const;
    std::string orderClause() const;
    void loadRowids();
    void ensureFresh();
    void loadCurrent();
    void clearBuffer();
    void runCalc();
    void setPosition(int pos);
    void goFirst();
    void scrollTo(const std::function<void()>& move);
    void notify(CursorEvent e);
    void masterChanged();
    void detailsFollow();
    void checkRequired() const;
    Value convert(const FieldDef& f, const Value& v) const;
    void checkRange(const FieldDef& f, const Value& v) const;
    std::int64_t writeRow();

    Database& db_;
    const TableDef& def_;
    std::string name_;
    CursorState state_ = CursorState::Closed;

    std::vector<std::string> order_;
    bool orderNoCase_ = false;
    Cursor* master_ = nullptr;
    std::vector<std::string> detailFields_, masterFields_;
    std::vector<Cursor*> details_;
    std::vector<FilterTerm> filter_;
    std::map<std::string, double> maximums_;
    bool postRequired_ = false;
    std::vector<CursorRules*> rules_;
    std::vector<std::function<void(Cursor&, CursorEvent)>> listeners_;

    std::vector<std::int64_t> rowids_;
    int pos_ = -1;
    bool eof_ = false, bof_ = false;
    bool stale_ = false;
    std::int64_t rowid_ = 0;  // current row; 0 when none
    std::vector<Value> buffer_;
    std::vector<std::string> calcNames_;
    std::vector<Value> calc_;
    bool modified_ = false;
    bool inCalc_ = false;
};

}  // namespace zim
