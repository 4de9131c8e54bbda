#pragma once
// The editable grid every document view is typed into (invoices, tickets,
// documents, deductions): a table over CursorTableModel that behaves like a
// spreadsheet that knows the record's rules. A document grid is a RecordGrid
// with its columns (ColumnSpec) and a few settings and hooks; nothing here
// knows which document it shows.
//
// - Typing: letters become upper case (a to z, or every letter); a column
//   may accept only some keys, type into a mask, or edit in a combo box with
//   a pick list computed when the editor opens (it never completes what is
//   typed); a cell takes no more characters than its field holds. A key
//   typed on a cell, or into a cell reached with Tab, replaces its content;
//   F2 or a double click edits within it. Typing into an empty grid starts a
//   row. Tab moves from cell to cell and Ctrl+Tab out of the grid; Enter
//   stores the row (or only takes the cell) and never reaches the window's
//   default button; Esc abandons
//   the row's changes; Insert starts a new row; Ctrl+Delete deletes the
//   current row after asking.
// - A column with a "..." button shows it on its current cell and in its
//   editor; pressing it (or Ctrl+Enter or F2) calls onEllipsis.
// - Leaving the row or the grid stores it; a refused row keeps the focus,
//   moves to the column the rule named and keeps every typed value. A cell
//   a rule refuses opens again with the text the user typed; after any
//   message the focus is back in the grid. A new row the user typed nothing
//   into is dropped.
// - A rule's return-column request is honoured once, on the next column
//   change, while the row is being inserted or edited (or always, for the
//   grids that ask so).
// - The navigator below the grid has the insert, delete, post and cancel
//   buttons with their hints.
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "widgets/cursor_model.h"

class QToolButton;

namespace zim {

class AppSession;

struct NavigatorHints {
    QString insert, remove, post, cancel;
};

class RecordGrid : public QTableView {
    Q_OBJECT
public:
    // `name` is the grid's object name, which is also the grid the rules name
    // in their return-column requests.
    RecordGrid(AppSession& session, Cursor& view, std::vector<ColumnSpec> columns, const QString& name,
               QWidget* parent = nullptr);

    CursorTableModel* recordModel() const { return model_; }
    using QTableView::edit;
    Cursor& view() const { return model_->cursor(); }

    // The navigator, created on first use and owned by the caller's layout.
    QWidget* navigator(const QString& name, const NavigatorHints& hints);

    // The column a field is shown in, and moving there on the current row.
    int columnOf(const std::string& field) const { return model_->columnOf(field); }
    void goToColumn(const std::string& field);
    void setFieldHidden(const std::string& field, bool hidden);
    std::string currentField() const;

    // The open cell editor hands its text to the record (or drops it) and
    // closes; buttons that take no focus from the grid come here first.
    void finishEditing(bool keepText = true);

    // A refusal of the row's rules: when the rule named a column the grid
    // takes the focus there, then the message is shown, then that cell's
    // editor opens (with `typed` in it when the refused cell is that one).
    void showRefusal(std::exception_ptr e, int typedColumn = -1, const QString& typed = {});

    // Navigator actions, also reached from the keyboard.
    void insertRow();
    void deleteRow();
    bool postRow();  // false when refused (the message was shown)
    void cancelRow();

    // The ticket grids honour a return-column request for any row state.
    bool honourReturnAlways = false;
    // Enter in a cell stores the row; otherwise it only takes the cell.
    bool enterStoresRow = true;
    // Accented letters are upper-cased too, not only a to z.
    bool upperCaseEveryLetter = false;
    // Asked before the current row is deleted ("Não" is the default answer).
    std::string deleteQuestion = "Confirma a exclusão do registro selecionado?";
    // Shows the current column's statusText whenever the column help runs.
    std::function<void(const QString&)> showStatus;
    // Runs on every column change after the return-column step, when the
    // grid is entered, when a cell is clicked and when the view moves:
    // the column help of the status bar and the pick lists follow the row.
    std::function<void()> columnHelp;
    // The "..." button of a column was pressed (by mouse, or Ctrl+Enter or
    // F2 on that cell); the field names the column.
    std::function<void(const std::string& field)> onEllipsis;
    // The grid took the focus (its enter handler).
    std::function<void()> onEnter;
    // The focus went to another control of the grid's window; the pending
    // row is stored just after.
    std::function<void()> onExit;

    // The user typed into the row being inserted (a row never typed into is
    // dropped when left).
    bool rowTouched() const { return touched_; }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class RecordGridSelection;
    friend class RecordGridDelegate;
    // Settles the row before the current row changes to another one; false
    // keeps the grid where it is.
    bool leaveRow();
    bool honourReturnColumn();  // true when the grid went to the rule's column
    void refreshHelp();
    void startRow(void (Cursor::*start)());
    bool upperCased(QChar c) const;
    bool acceptsKey(int column, QChar c) const;
    int firstVisibleColumn() const;
    void runEllipsis(const std::string& field);
    void leaveGrid(bool forward);  // Ctrl+Tab: the window's next (or previous) control
    // Tab or Backtab out of an open cell: the grid moves (a rule's
    // return-column request may send it elsewhere) and opens the cell it
    // lands on.
    void moveFromEditor(CursorAction action);
    void editCurrentCell();
    void putTypedText(int typedColumn, const QString& typed);
    // A cell's text handed to the record while its editor closes: a refusal
    // is shown once the editor is closed, not from inside it.
    void commitCell(QWidget* editor, const QModelIndex& index, const QString& text);

    AppSession& session_;
    CursorTableModel* model_;
    std::string name_;
    bool touched_ = false;
    bool settling_ = false;
    bool starting_ = false;  // inside the grid's own insert or append
    bool committing_ = false;  // a cell editor is handing its text to the record
    QPointer<QWidget> openEditor_;  // the cell editor the grid opened last
    std::exception_ptr pendingRefusal_;
    // The text the last closed cell editor handed to the record, and its column.
    int typedColumn_ = -1;
    QString typedText_;
    Subscription typed_;
};

}  // namespace zim
