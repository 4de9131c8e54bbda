#pragma once
// The one Qt table model of the program: a view (Cursor) shown as rows and
// columns. Every grid and list sits on it.
//
// It reads rows through the cursor's read path, so showing and scrolling a
// view of 100k rows costs what showing a screenful does, and it follows the
// cursor's row-level notices. It has as many rows as the view (counted, not
// read, so a grid's scroll bar is true from the start) and reads the rows'
// places in the view as they come into sight. Editing goes through the
// cursor: the row is
// made current (which stores a pending edit elsewhere), put into edit and
// the typed text handed to the field's rules, exactly as typing does.
#include <QAbstractTableModel>
#include <QTableView>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "store/cursor.h"

namespace zim {

struct ColumnSpec {
    QString title{};
    std::string field{};
    int width = 80;
    bool readOnly = false;
    // Characters a cell accepts as it is typed (empty: any).
    QString acceptedKeys{};
    // Items offered for the cell, computed when the editor opens.
    std::function<QStringList()> pickList{};
    bool ellipsis = false;  // the cell has a "..." button
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool dayOnly = false;  // a date shown and typed as its day of the month
    // The editor's input mask (a date typed in full: "99/99/9999; ").
    QString inputMask{};
    // The status-bar text while the column is current (the grid's showStatus).
    QString statusText{};
};

class CursorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CursorTableModel(Cursor& cursor, std::vector<ColumnSpec> columns, QObject* parent = nullptr);

    Cursor& cursor() const { return cursor_; }
    const ColumnSpec& column(int i) const { return columns_.at(size_t(i)); }
    int columnOf(const std::string& field) const;  // -1 when not shown
    // The most characters the column's field holds (0: no limit, not text).
    int maxLength(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Hands the text to the field; a refusal goes to `onRefusal` and the
    // cell keeps what the record holds.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Makes `row` the cursor's current row (storing a pending edit first).
    void makeCurrent(int row);
    // Where a rule's refusal or a store error raised by editing goes; when
    // unset, to the program's exception boundary (the error box).
    std::function<void(std::exception_ptr)> onRefusal;

    // The text a value shows in a cell: dates dd/mm/yyyy, amounts "1.234,56".
    static QString displayText(const FieldDef* field, const Value& value);

signals:
    // The cursor's current row moved (or a row began to be inserted there).
    void currentRowChanged(int row);

private:
    void follow(const CursorNotice& notice);
    void refuse(std::exception_ptr e);

    Cursor& cursor_;
    std::vector<ColumnSpec> columns_;
    std::vector<FieldHandle> handles_;
    std::vector<const FieldDef*> defs_;
    // The rows as the attached views were told of them: their number, and
    // the rowids of the first ones, read as far as the grid has looked (0 is
    // the row being inserted). The cursor changes first and tells after, so
    // between a notice's begin and end the views must still read the old rows.
    int rows_ = 0;
    mutable std::vector<std::int64_t> told_;
    void retell();
    // The rowid of a row told of, reading the view on to it (0 when the view
    // ends before it: rows deleted by another program meanwhile).
    std::int64_t rowidAt(int row) const;
    // The view turned out shorter than counted: the rows past its end go.
    void dropRowsPastTheEnd();
    // False between a row notice and the notice that ends the cursor's
    // change: the cursor already holds rows the views have not been told of.
    bool settled_ = true;
    Subscription subscription_;
};

// Puts `model` in `grid` as every grid of the program looks: the columns'
// widths, bold titles, row and column lines, no row indicator.
void mostraNaGrade(QTableView* grid, CursorTableModel* model);

}  // namespace zim
