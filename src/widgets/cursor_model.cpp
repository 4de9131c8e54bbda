#include "widgets/cursor_model.h"

#include <QFont>
#include <QHeaderView>
#include <QTimer>
#include <QStyle>
#include <algorithm>

#include "base/format.h"
#include "widgets/guard.h"

namespace zim {

namespace {

// Rows whose places are read at once when a grid looks past those known:
// a screenful and more, so scrolling reads the view in few statements.
constexpr int kReadAhead = 256;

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

// The view's rows, counted; the places of those read so far.
void CursorTableModel::retell() {
    rows_ = std::max(cursor_.viewRowTotal(), cursor_.viewPosition() + 1);
    told_.clear();
    const int known = std::min(rows_, cursor_.viewRowsRead());
    told_.reserve(size_t(known));
    for (int r = 0; r < known; ++r) told_.push_back(cursor_.viewRowid(r));
}

std::int64_t CursorTableModel::rowidAt(int row) const {
    if (row < 0 || row >= rows_) return 0;
    if (size_t(row) >= told_.size() && settled_) {
        const int upTo = std::min(rows_, row + kReadAhead);
        cursor_.readRowsUpTo(upTo);
        const int known = std::min(upTo, cursor_.viewRowsRead());
        for (int r = int(told_.size()); r < known; ++r) told_.push_back(cursor_.viewRowid(r));
        if (size_t(row) >= told_.size() && cursor_.allRowsRead())
            QTimer::singleShot(0, const_cast<CursorTableModel*>(this), &CursorTableModel::dropRowsPastTheEnd);
    }
    return size_t(row) < told_.size() ? told_[size_t(row)] : 0;
}

void CursorTableModel::dropRowsPastTheEnd() {
    const int end = cursor_.allRowsRead() ? cursor_.viewRowsRead() : rows_;
    if (!settled_ || end >= rows_) return;
    beginRemoveRows({}, end, rows_ - 1);
    rows_ = end;
    if (told_.size() > size_t(end)) told_.resize(size_t(end));
    endRemoveRows();
}

int CursorTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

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
            const std::int64_t rowid = rowidAt(index.row());
            if (rowid == 0 && !(cursor_.state() == CursorState::Insert && index.row() == cursor_.viewPosition()))
                return QString();  // past the view's end
            const std::vector<Value> row = cursor_.rowValues(rowid);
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
    const std::int64_t wanted = rowidAt(row);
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

// The model counts every row of the view and keeps the places of the first
// ones; a change past those only moves the count.
void CursorTableModel::follow(const CursorNotice& n) {
    if (n.event != CursorEvent::RecordChanged)
        settled_ = n.event != CursorEvent::RowInserted && n.event != CursorEvent::RowRemoved;
    switch (n.event) {
        case CursorEvent::RowInserted:
            if (n.row < 0 || n.row > rows_) break;
            beginInsertRows({}, n.row, n.row);
            ++rows_;
            if (size_t(n.row) <= told_.size()) told_.insert(told_.begin() + n.row, cursor_.viewRowid(n.row));
            endInsertRows();
            break;
        case CursorEvent::RowRemoved:
            if (n.row < 0 || n.row >= rows_) break;
            beginRemoveRows({}, n.row, n.row);
            --rows_;
            if (size_t(n.row) < told_.size()) told_.erase(told_.begin() + n.row);
            endRemoveRows();
            break;
        case CursorEvent::RecordChanged:
            if (n.row < 0 || n.row >= rows_) break;
            // a typed row stored in place gets its rowid
            if (size_t(n.row) < told_.size()) told_[size_t(n.row)] = cursor_.viewRowid(n.row);
            if (!columns_.empty()) emit dataChanged(index(n.row, 0), index(n.row, int(columns_.size()) - 1));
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
    const int current = cursor_.viewPosition();
    if (settled_ && current >= rows_) {  // the view holds more than was counted (another program added rows)
        beginResetModel();
        retell();
        endResetModel();
    }
    if (current >= 0 && current < rows_) emit currentRowChanged(current);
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
}

}  // namespace zim
