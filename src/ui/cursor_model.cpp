#include "ui/cursor_model.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>

#include "base/format.h"
#include "ui/guard.h"

namespace zim {

namespace {

// Rows added to a grid each time it is scrolled to the end of what it shows.
constexpr int kFetchRows = 4096;

// Ctrl+End goes to the view's last row, not to the last row read so far.
class GoesToTheEnd : public QObject {
public:
    GoesToTheEnd(QTableView* grid, CursorTableModel* model) : QObject(grid), model_(model) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::MoveToEndOfDocument))
            guarded([&] { model_->fetchAll(); });
        return false;
    }

private:
    CursorTableModel* model_;
};

}  // namespace

CursorTableModel::CursorTableModel(Cursor& cursor, std::vector<ColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent), cursor_(cursor), columns_(std::move(columns)) {
    for (const auto& c : columns_) {
        handles_.push_back(cursor_.handle(c.field));
        defs_.push_back(cursor_.table().field(c.field));
    }
    retell();
    subscription_ = cursor_.subscribe([this](Cursor&, const CursorNotice& n) { follow(n); });
}

int CursorTableModel::columnOf(const std::string& field) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].field == field) return int(i);
    return -1;
}

int CursorTableModel::maxLength(int column) const {
    const FieldDef* def = defs_.at(size_t(column));
    return def && def->type == FieldType::Text ? def->width : 0;
}

// The rows read so far, and at least up to the current row.
void CursorTableModel::retell() {
    told_.clear();
    const int n = std::max(cursor_.viewRowsRead(), cursor_.viewPosition() + 1);
    told_.reserve(size_t(n));
    for (int r = 0; r < n; ++r) told_.push_back(cursor_.viewRowid(r));
}

// Shows the view's rows up to `rows` (fewer when the view has fewer).
void CursorTableModel::tellUpTo(int rows) {
    const int from = int(told_.size());
    cursor_.readRowsUpTo(rows);
    const int to = std::min(rows, cursor_.viewRowsRead());
    if (to <= from) return;
    beginInsertRows({}, from, to - 1);
    for (int r = from; r < to; ++r) told_.push_back(cursor_.viewRowid(r));
    endInsertRows();
}

bool CursorTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && settled_ && (int(told_.size()) < cursor_.viewRowsRead() || !cursor_.allRowsRead());
}

void CursorTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !settled_) return;
    guarded([&] { tellUpTo(int(told_.size()) + kFetchRows); });
}

void CursorTableModel::fetchAll() { tellUpTo(cursor_.viewRowCount()); }

int CursorTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(told_.size()); }

int CursorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QString CursorTableModel::displayText(const FieldDef* field, const Value& value) {
    if (value.isNull()) return {};
    if (value.isDate()) return QString::fromStdString(value.asDate()->display());
    // Calculated amounts (no stored field) are money too.
    if ((field && field->type == FieldType::Money) || (!field && value.isReal()))
        return QString::fromStdString(formatMoney(value.asDouble()));
    if (value.isReal()) return QString::fromStdString(formatDecimal(value.asDouble()));
    return QString::fromStdString(value.asString());
}

QVariant CursorTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= int(columns_.size())) return {};
    const size_t c = size_t(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole: {  // the whole text of a cell too narrow for it
            const std::vector<Value> row = cursor_.rowValues(told_[size_t(index.row())]);
            if (size_t(handles_[c]) >= row.size()) return QString();
            const Value& v = row[size_t(handles_[c])];
            if (columns_[c].dayOnly && v.isDate()) return QString::asprintf("%02u", v.asDate()->day());
            return displayText(defs_[c], v);
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(columns_[c].alignment);
        default: return {};
    }
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    if (role == Qt::DisplayRole) return columns_[size_t(section)].title;
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!columns_[size_t(index.column())].readOnly) f |= Qt::ItemIsEditable;
    return f;
}

void CursorTableModel::makeCurrent(int row) {
    if (row < 0 || row >= rowCount() || row == cursor_.viewPosition()) return;
    const std::int64_t wanted = told_[size_t(row)];
    cursor_.checkBrowseMode();  // may store the row being typed, which moves rows about
    if (wanted != 0) cursor_.moveToRowid(wanted);
}

bool CursorTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || columns_[size_t(index.column())].readOnly) return false;
    try {
        makeCurrent(index.row());
        if (!cursor_.inEdit()) cursor_.edit();
        cursor_.setText(columns_[size_t(index.column())].field, value.toString().toStdString());
        return true;
    } catch (...) {
        refuse(std::current_exception());
        return false;
    }
}

void CursorTableModel::refuse(std::exception_ptr e) {
    if (onRefusal) onRefusal(e);
    else guarded([&] { std::rethrow_exception(e); });
}

// The model shows the first rows of the view; a change past them is left to
// the fetch that will show that part.
void CursorTableModel::follow(const CursorNotice& n) {
    if (n.event != CursorEvent::RecordChanged)
        settled_ = n.event != CursorEvent::RowInserted && n.event != CursorEvent::RowRemoved;
    switch (n.event) {
        case CursorEvent::RowInserted:
            if (n.row > rowCount()) break;
            beginInsertRows({}, n.row, n.row);
            told_.insert(told_.begin() + n.row, cursor_.viewRowid(n.row));
            endInsertRows();
            break;
        case CursorEvent::RowRemoved:
            if (n.row >= rowCount()) break;
            beginRemoveRows({}, n.row, n.row);
            told_.erase(told_.begin() + n.row);
            endRemoveRows();
            break;
        case CursorEvent::RecordChanged:
            if (n.row < 0 || n.row >= rowCount()) break;
            told_[size_t(n.row)] = cursor_.viewRowid(n.row);  // a typed row stored in place gets its rowid
            if (!columns_.empty())
                emit dataChanged(index(n.row, 0), index(n.row, int(columns_.size()) - 1));
            break;
        case CursorEvent::Opened:
        case CursorEvent::Closed:
        case CursorEvent::DataSetChanged:
            beginResetModel();
            retell();
            endResetModel();
            break;
        case CursorEvent::Scrolled:
        case CursorEvent::StateChanged: break;
    }
    if (n.event == CursorEvent::RecordChanged) return;
    // Once a move or a post has been told in full, its current row (the
    // last one, a row placed far down) is shown.
    const int current = cursor_.viewPosition();
    if (current >= rowCount() && (n.event == CursorEvent::Scrolled || n.event == CursorEvent::StateChanged))
        tellUpTo(current + 1);
    if (current < rowCount()) emit currentRowChanged(current);
}

void mostraNaGrade(QTableView* grid, CursorTableModel* model) {
    grid->setModel(model);
    // A column is at least as wide as its bold title (the font of the
    // platform decides, so the width a column asks for may not be enough).
    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics titles(bold);
    const int margins = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin) + 6;
    for (int c = 0; c < model->columnCount(); ++c)
        grid->setColumnWidth(c, std::max(model->column(c).width,
                                         titles.horizontalAdvance(model->column(c).title) + margins));
    grid->setShowGrid(true);
    grid->verticalHeader()->hide();
    // Rows as tall as a line of text, so a grid shows as many as it can.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->installEventFilter(new GoesToTheEnd(grid, model));
}

}  // namespace zim
