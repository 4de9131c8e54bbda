#include "widgets/record_grid.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "base/prompter.h"
#include "base/session.h"
#include "widgets/guard.h"

namespace zim {

namespace {

constexpr int kEllipsisWidth = 18;

QRect ellipsisRect(const QRect& cell) {
    return QRect(cell.right() - kEllipsisWidth + 1, cell.top() + 1, kEllipsisWidth - 1, cell.height() - 2);
}

bool isLowerAsciiLetter(QChar c) { return c >= QChar('a') && c <= QChar('z'); }

// A cell editor with the column's "..." button at its right end, for the
// columns typed into that also open a search.
class EllipsisLineEdit : public QLineEdit {
public:
    explicit EllipsisLineEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
        button_->setObjectName("btnReticencias");
        button_->setText(QStringLiteral("..."));
        button_->setFocusPolicy(Qt::NoFocus);
        button_->setCursor(Qt::ArrowCursor);
    }
    QToolButton* button() const { return button_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLineEdit::resizeEvent(e);
        const int w = std::min(kEllipsisWidth, width());
        button_->setGeometry(width() - w, 0, w, height());
        setTextMargins(0, 0, w, 0);
    }

private:
    QToolButton* button_;
};

// Tabs, line breaks and other control characters (a paste brings them) have
// no place in a one-line field: they would break the lines of the files the
// field is written to. Each becomes a blank as it arrives, so what the
// user sees is what is stored.
void blanksForControls(QLineEdit* line) {
    QObject::connect(line, &QLineEdit::textChanged, line, [line](const QString& text) {
        const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
        if (std::none_of(text.begin(), text.end(), control)) return;
        QString clean = text;
        std::replace_if(clean.begin(), clean.end(), control, QChar(' '));
        const int at = line->cursorPosition();
        line->setText(clean);
        line->setCursorPosition(at);
    });
}

QLineEdit* lineOf(QWidget* editor) {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(editor);
}

}  // namespace

// The row moves only when the row being typed could be settled.
class RecordGridSelection : public QItemSelectionModel {
public:
    RecordGridSelection(QAbstractItemModel* model, RecordGrid* grid) : QItemSelectionModel(model, grid), grid_(grid) {}
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        if (!grid_->settling_ && index.isValid() && currentIndex().isValid() && index.row() != currentIndex().row()) {
            QPersistentModelIndex target(index);  // posting may move rows about
            if (!grid_->leaveRow()) return;
            if (!target.isValid()) return;
            QItemSelectionModel::setCurrentIndex(target, command);
            return;
        }
        QItemSelectionModel::setCurrentIndex(index, command);
    }

private:
    RecordGrid* grid_;
};

// Editors that upper-case letters, drop the keys a column does not accept,
// offer the column's pick list, and store the row on Enter.
class RecordGridDelegate : public QStyledItemDelegate {
public:
    explicit RecordGridDelegate(RecordGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const ColumnSpec& spec = grid_->recordModel()->column(index.column());
        QLineEdit* line = nullptr;
        QWidget* editor = nullptr;
        if (spec.pickList) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            guarded(grid_->session_.prompter(), [&] { combo->addItems(spec.pickList()); });  // a failed list still lets the user type
            // What is typed is what is stored: no item is completed from
            // the first letters (a list item is chosen with the arrows or
            // the list itself).
            combo->setCompleter(nullptr);
            // The combo has the focus and hands keys to its line directly,
            // past the line's filters, so the combo is filtered too.
            combo->installEventFilter(const_cast<RecordGridDelegate*>(this));
            line = combo->lineEdit();
            editor = combo;
        } else if (spec.ellipsis) {
            auto* withButton = new EllipsisLineEdit(parent);
            auto* self = const_cast<RecordGridDelegate*>(this);
            QObject::connect(withButton->button(), &QToolButton::clicked, withButton,
                             [self, withButton, field = spec.field] {
                                 self->finish(withButton, QAbstractItemDelegate::NoHint);
                                 QTimer::singleShot(0, self->grid_, [grid = self->grid_, field] { grid->runEllipsis(field); });
                             });
            line = withButton;
            editor = withButton;
        } else {
            line = new QLineEdit(parent);
            editor = line;
        }
        line->setFrame(false);
        blanksForControls(line);
        if (!spec.inputMask.isEmpty()) line->setInputMask(spec.inputMask);
        // A pick list's captions are longer than the codes they stand for;
        // any other cell takes no more than its field holds, so a paste is
        // not cut later without a word.
        else if (!spec.pickList && grid_->recordModel()->maxLength(index.column()) > 0)
            line->setMaxLength(grid_->recordModel()->maxLength(index.column()));
        line->installEventFilter(const_cast<RecordGridDelegate*>(this));
        line->setProperty("acceptedKeys", spec.acceptedKeys);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setEditText(text);
        else if (QLineEdit* line = lineOf(editor)) line->setText(text);
        // What the editor shows (a mask adds its separators): a cell left so
        // hands nothing to the record.
        if (QLineEdit* line = lineOf(editor)) editor->setProperty("shown", line->text());
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        QLineEdit* line = lineOf(editor);
        if (!line) return;
        const QString text = line->text();
        if (text == editor->property("shown").toString()) return;  // nothing typed: no change event
        grid_->commitCell(editor, index, text);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!hasEllipsis(index) || index != grid_->currentIndex()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The value stays readable to the left of the button.
        QStyleOptionViewItem beside(option);
        beside.rect.setRight(ellipsisRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(painter, beside, index);
        QStyleOptionButton button;
        button.rect = ellipsisRect(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        grid_->style()->drawControl(QStyle::CE_PushButton, &button, painter, grid_);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event && event->type() == QEvent::MouseButtonPress && hasEllipsis(index) && index == grid_->currentIndex()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (ellipsisRect(option.rect).contains(mouse->position().toPoint())) {
                const std::string field = grid_->recordModel()->column(index.column()).field;
                QTimer::singleShot(0, grid_, [grid = grid_, field] { grid->runEllipsis(field); });
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // A message a rule shows while the cell is taken has the focus for a
        // moment: the editor is not closed for that, the grid decides where
        // the user goes on once the message is gone.
        // Nor is an editor the grid has already let go of (the grid was read
        // again while its text was taken).
        if (event->type() == QEvent::FocusOut && (grid_->committing_ || editorOf(object)->isHidden())) return false;
        auto* combo = qobject_cast<QComboBox*>(object);
        QLineEdit* line = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(object);
        if (!line || event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(object, event);
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* editor = qobject_cast<QComboBox*>(line->parentWidget()) ? line->parentWidget() : line;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The cell is taken; the grid then stores the row when it does so on Enter.
                finish(editor, grid_->enterStoresRow ? QAbstractItemDelegate::SubmitModelCache
                                                     : QAbstractItemDelegate::NoHint);
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab: {
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                if (key->modifiers() & Qt::ControlModifier) {  // out of the grid
                    finish(editor, QAbstractItemDelegate::NoHint);
                    grid_->leaveGrid(forward);
                } else {
                    finish(editor, forward ? QAbstractItemDelegate::EditNextItem
                                           : QAbstractItemDelegate::EditPreviousItem);
                }
                return true;
            }
            default: break;
        }
        const QString text = key->text();
        const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (shortcut || text.size() != 1 || !text[0].isPrint()) return QStyledItemDelegate::eventFilter(object, event);
        QChar c = text[0];
        const QString accepted = line->property("acceptedKeys").toString();
        if (!accepted.isEmpty() && !accepted.contains(c)) return true;  // dropped
        if (grid_->upperCased(c)) {
            line->insert(QString(c.toUpper()));
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    bool hasEllipsis(const QModelIndex& index) const {
        return index.isValid() && grid_->recordModel()->column(index.column()).ellipsis;
    }
    void finish(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
        emit commitData(editor);
        if (!editor->isHidden()) emit closeEditor(editor, hint);
    }
    // The cell editor a filtered object belongs to: the combo of a line.
    static QWidget* editorOf(QObject* object) {
        auto* w = static_cast<QWidget*>(object);
        return qobject_cast<QComboBox*>(w->parentWidget()) ? w->parentWidget() : w;
    }

    RecordGrid* grid_;
};

RecordGrid::RecordGrid(AppSession& session, Cursor& view, std::vector<ColumnSpec> columns, const QString& name,
                       QWidget* parent)
    : QTableView(parent), session_(session), name_(name.toStdString()) {
    setObjectName(name);
    model_ = new CursorTableModel(view, std::move(columns), this);
    mostraNaGrade(this, model_);
    setSelectionModel(new RecordGridSelection(model_, this));
    setItemDelegate(new RecordGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    model_->onRefusal = [this](std::exception_ptr e) {
        if (committing_) pendingRefusal_ = e;  // shown once the cell's editor is closed
        else showRefusal(e);
    };
    connect(model_, &CursorTableModel::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= model_->rowCount()) return;
        if (currentIndex().row() != row) {
            settling_ = true;
            setCurrentIndex(model_->index(row, currentIndex().isValid() ? currentIndex().column() : 0));
            settling_ = false;
        }
        refreshHelp();
    });
    // A new row counts as typed into once anything but the grid's own insert
    // fills it: a cell, a search, a rule answering a cell.
    typed_ = view.subscribe([this](Cursor& c, const CursorNotice& n) {
        if (n.event == CursorEvent::StateChanged) touched_ = false;
        else if (n.event == CursorEvent::RecordChanged && c.state() == CursorState::Insert && !starting_)
            touched_ = true;
    });
    // Leaving the grid for another control of the same window stores the row.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (!inside(old) || inside(now) || !now || now->window() != window()) return;
        if (onExit) guarded(session_.prompter(), [&] { onExit(); });
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() || !isVisible()) return;
            if (!leaveRow()) setFocus(Qt::OtherFocusReason);
        });
    });
}

QWidget* RecordGrid::navigator(const QString& name, const NavigatorHints& hints) {
    auto* bar = new QWidget;
    bar->setObjectName(name);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    struct Button {
        const char* name;
        QString text, hint;
        void (RecordGrid::*action)();
    };
    const Button buttons[] = {
        {"btnInsert", QStringLiteral("+"), hints.insert, &RecordGrid::insertRow},
        {"btnDelete", QStringLiteral("−"), hints.remove, &RecordGrid::deleteRow},
        {"btnPost", QStringLiteral("✔"), hints.post, nullptr},
        {"btnCancel", QStringLiteral("✖"), hints.cancel, &RecordGrid::cancelRow},
    };
    for (const Button& b : buttons) {
        auto* tool = new QToolButton(bar);
        tool->setObjectName(b.name);
        tool->setText(b.text);
        tool->setToolTip(b.hint);
        tool->setStatusTip(b.hint);
        tool->setFocusPolicy(Qt::NoFocus);  // pressing one does not leave the grid
        tool->setFixedSize(24, 22);
        connect(tool, &QToolButton::clicked, this, [this, action = b.action] {
            guarded(session_.prompter(), [&] {
                if (action) (this->*action)();
                else postRow();
            });
        });
        layout->addWidget(tool);
    }
    layout->addStretch();
    return bar;
}

void RecordGrid::goToColumn(const std::string& field) {
    const int c = columnOf(field);
    if (c < 0 || isColumnHidden(c)) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (row >= model_->rowCount()) return;
    settling_ = true;
    setCurrentIndex(model_->index(row, c));
    settling_ = false;
}

void RecordGrid::setFieldHidden(const std::string& field, bool hidden) {
    const int c = columnOf(field);
    if (c >= 0) setColumnHidden(c, hidden);
}

std::string RecordGrid::currentField() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? model_->column(i.column()).field : std::string();
}

void RecordGrid::finishEditing(bool keepText) {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    if (keepText) commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// A new row begun by the grid (insert before the current row, or append at
// the end) starts at the first column, "Dia" in the document grids.
void RecordGrid::startRow(void (Cursor::*start)()) {
    finishEditing();
    if (!leaveRow()) return;
    starting_ = true;
    try {
        (view().*start)();
    } catch (...) {
        starting_ = false;
        throw;
    }
    starting_ = false;
    touched_ = false;
    setFocus(Qt::OtherFocusReason);
    goToColumn(model_->column(0).field);
}

void RecordGrid::insertRow() { startRow(&Cursor::insert); }

void RecordGrid::deleteRow() {
    finishEditing();
    Cursor& v = view();
    if (!v.active() || (v.isEmpty() && !v.inEdit())) return;
    if (v.state() == CursorState::Insert) {
        v.cancel();
        return;
    }
    if (!session_.prompter().questionDefaultNo(deleteQuestion, "Confirmação")) return;
    v.remove();
}

bool RecordGrid::postRow() {
    finishEditing();  // the open editor's text is the row's too
    return leaveRow();
}

void RecordGrid::cancelRow() {
    finishEditing(false);
    if (view().inEdit()) view().cancel();
}

bool RecordGrid::upperCased(QChar c) const { return isLowerAsciiLetter(c) || (upperCaseEveryLetter && c.isLower()); }

void RecordGrid::leaveGrid(bool forward) {
    // Leaving stores the row (the focus-change handler); a refusal brings
    // the focus back to the rule's column.
    QWidget::focusNextPrevChild(forward);  // the view's own would move to the next cell
}

bool RecordGrid::acceptsKey(int column, QChar c) const {
    if (column < 0) return false;
    const QString accepted = model_->column(column).acceptedKeys;
    return accepted.isEmpty() || accepted.contains(c);
}

int RecordGrid::firstVisibleColumn() const {
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!isColumnHidden(c)) return c;
    return -1;
}

void RecordGrid::runEllipsis(const std::string& field) {
    if (onEllipsis) guarded(session_.prompter(), [&] { onEllipsis(field); });
}

bool RecordGrid::leaveRow() {
    Cursor& v = view();
    if (settling_ || !v.active() || !v.inEdit()) return true;
    settling_ = true;
    bool stored = true;
    try {
        if (v.state() == CursorState::Insert && !touched_) v.cancel();  // a row never typed into
        else v.post();
    } catch (...) {
        stored = false;
        settling_ = false;
        showRefusal(std::current_exception());
    }
    settling_ = false;
    return stored;
}

void RecordGrid::showRefusal(std::exception_ptr e, int typedColumn, const QString& typed) {
    finishEditing(false);
    // The grid first moves to the column the rule names, then the message.
    if (isVisible()) setFocus(Qt::OtherFocusReason);
    if (auto field = session_.takeReturnColumn(name_)) goToColumn(*field);
    guarded(session_.prompter(), [&] { std::rethrow_exception(e); });
    // The user goes on in that cell: with what was typed into it, when the
    // refused text was typed there.
    if (!isVisible() || !view().inEdit()) return;
    editCurrentCell();
    putTypedText(typedColumn, typed);
}

void RecordGrid::commitCell(QWidget* editor, const QModelIndex& index, const QString& text) {
    committing_ = true;
    const bool taken = model_->setData(index, text, Qt::EditRole);
    committing_ = false;
    if (taken) touched_ = true;
    typedColumn_ = index.column();
    typedText_ = text;
    if (!pendingRefusal_) return;
    // The editor closes as its key asked (Tab, Enter) and the refusal is
    // shown in place of the move; when the grid was read again meanwhile (the
    // row was deleted by another program) the editor is gone already.
    if (openEditor_ == editor && !editor->isHidden()) return;
    QTimer::singleShot(0, this, [this] {
        if (!pendingRefusal_) return;
        std::exception_ptr e = std::exchange(pendingRefusal_, nullptr);
        showRefusal(e, std::exchange(typedColumn_, -1), std::exchange(typedText_, QString()));
    });
}

void RecordGrid::putTypedText(int typedColumn, const QString& typed) {
    if (currentIndex().column() != typedColumn) return;
    if (QLineEdit* line = lineOf(indexWidget(currentIndex()))) {
        line->setText(typed);
        line->selectAll();
    }
}

void RecordGrid::editCurrentCell() {
    const QModelIndex at = currentIndex();
    if (!at.isValid() || !(model_->flags(at) & Qt::ItemIsEditable) || state() == QAbstractItemView::EditingState)
        return;
    edit(at, QAbstractItemView::AllEditTriggers, nullptr);
}

bool RecordGrid::honourReturnColumn() {
    auto field = session_.takeReturnColumn(name_);
    if (!field || !(honourReturnAlways || view().inEdit())) return false;
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    goToColumn(*field);
    return true;
}

void RecordGrid::refreshHelp() {
    if (showStatus) {
        const QModelIndex i = currentIndex();
        guarded(session_.prompter(), [&] { showStatus(i.isValid() ? model_->column(i.column()).statusText : QString()); });
    }
    if (columnHelp) guarded(session_.prompter(), [&] { columnHelp(); });
}

void RecordGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;
    if (current.row() != previous.row() && !settling_)
        guarded(session_.prompter(), [&] { model_->makeCurrent(current.row()); });
    if (current.column() != previous.column() && !settling_) honourReturnColumn();
    if (current.column() != previous.column() || current.row() != previous.row()) refreshHelp();
    viewport()->update();  // the "..." button follows the current cell
}

// A key typed on a cell opens its editor with the cell's text selected, so
// the key replaces it, as Tab into a cell does; F2 and a double click edit
// within the text. The key itself goes to the editor's line, through the
// column's key rules.
bool RecordGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool typed = trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress;
    if (!QTableView::edit(index, trigger, typed ? nullptr : event)) return false;
    openEditor_ = indexWidget(index);
    QLineEdit* line = lineOf(indexWidget(index));
    if (!line) return true;
    if (trigger == EditKeyPressed || trigger == DoubleClicked || trigger == SelectedClicked) {
        line->deselect();
        line->end(false);
    } else {
        line->selectAll();
    }
    if (typed) QCoreApplication::sendEvent(line, event);
    return true;
}

void RecordGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (!editor || editor != openEditor_ || editor->isHidden()) return;  // closed already
    openEditor_ = nullptr;
    // A message shown while the cell was taken had the focus; when it is
    // gone, the focus comes back to the grid, not to whatever follows the
    // closed editor in the window.
    QWidget* focus = window()->focusWidget();
    const bool editorHeldFocus = focus && (focus == editor || editor->isAncestorOf(focus));
    const bool moves = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, moves ? QAbstractItemDelegate::NoHint : hint);
    if (editorHeldFocus && isVisible()) setFocus(Qt::OtherFocusReason);
    const int typedColumn = std::exchange(typedColumn_, -1);
    const QString typed = std::exchange(typedText_, QString());
    if (pendingRefusal_) {
        showRefusal(std::exchange(pendingRefusal_, nullptr), typedColumn, typed);
        return;
    }
    // A rule warned about the cell and named a column: the grid goes there
    // instead of where the key asked, and the user goes on typing in it
    // (with what was typed, when it is that cell).
    if (honourReturnColumn()) {
        editCurrentCell();
        putTypedText(typedColumn, typed);
        return;
    }
    if (moves) {
        moveFromEditor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious);
        return;
    }
    // Enter in a cell: the cell is taken, then the row is stored.
    if (hint == QAbstractItemDelegate::SubmitModelCache && enterStoresRow)
        QTimer::singleShot(0, this, [this] { postRow(); });
}

void RecordGrid::moveFromEditor(CursorAction action) {
    const QModelIndex from = currentIndex();
    const QModelIndex to = moveCursor(action, Qt::NoModifier);
    if (!to.isValid()) return;  // the last cell, or the row was refused (its column is open already)
    setCurrentIndex(to);
    if (currentIndex() != from) editCurrentCell();
}

// Tab past the last column stores the row and goes to the first column of
// the next one, as in a spreadsheet; on the last row it stays there (Qt would
// wrap to the first row).
QModelIndex RecordGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    if (action != MoveNext || !current.isValid()) return QTableView::moveCursor(action, modifiers);
    int last = model_->columnCount() - 1;
    while (last > 0 && isColumnHidden(last)) --last;
    if (current.column() < last) return QTableView::moveCursor(action, modifiers);
    QPersistentModelIndex here(current);
    if (!leaveRow()) return {};  // refused: its message was shown and the grid moved to its column
    if (!here.isValid() || here.row() + 1 >= model_->rowCount()) return {};
    int first = 0;
    while (first < last && isColumnHidden(first)) ++first;
    return model_->index(here.row() + 1, first);
}

void RecordGrid::mousePressEvent(QMouseEvent* e) {
    QTableView::mousePressEvent(e);
    refreshHelp();  // a click on a cell refreshes the help even on the same cell
}

void RecordGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    if (onEnter) guarded(session_.prompter(), [&] { onEnter(); });
    if (!currentIndex().isValid() && model_->rowCount() > 0) {
        const int row = view().viewPosition();
        settling_ = true;
        setCurrentIndex(model_->index(row >= 0 ? row : 0, 0));
        settling_ = false;
    }
    refreshHelp();
}

void RecordGrid::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const QModelIndex current = currentIndex();
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter belongs to the grid: it never reaches the window's
            // default button.
            if (ctrl && current.isValid() && model_->column(current.column()).ellipsis && onEllipsis)
                runEllipsis(model_->column(current.column()).field);
            else if (state() != QAbstractItemView::EditingState)
                guarded(session_.prompter(), [&] { postRow(); });
            return;
        case Qt::Key_Escape:
            if (state() != QAbstractItemView::EditingState) {
                guarded(session_.prompter(), [&] { cancelRow(); });
                return;
            }
            break;
        case Qt::Key_Insert:
            guarded(session_.prompter(), [&] { insertRow(); });
            return;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Tab goes from cell to cell; Ctrl+Tab leaves the grid for the
            // window's next control (a dialog's OK), Ctrl+Shift+Tab for the one before.
            if (ctrl) {
                leaveGrid(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
                return;
            }
            break;
        case Qt::Key_Delete:
            if (ctrl) {
                guarded(session_.prompter(), [&] { deleteRow(); });
                return;
            }
            break;
        case Qt::Key_F2:
            if (current.isValid() && model_->column(current.column()).ellipsis && onEllipsis) {
                runEllipsis(model_->column(current.column()).field);
                return;
            }
            break;
        case Qt::Key_Down:
            // Down from the last stored row starts a new one, as in a spreadsheet.
            if (current.isValid() && current.row() == model_->rowCount() - 1 && !view().inEdit()) {
                guarded(session_.prompter(), [&] { startRow(&Cursor::append); });
                return;
            }
            break;
        default: break;
    }
    const QString text = e->text();
    if (text.size() == 1 && text[0].isPrint() && !ctrl) {
        // Keys a column does not take do not open its editor. Typing where
        // there is no row starts one, at the first column.
        if (!current.isValid()) {
            if (!view().active() || !acceptsKey(firstVisibleColumn(), text[0])) return;
            guarded(session_.prompter(), [&] { startRow(&Cursor::append); });
            if (!currentIndex().isValid()) return;
        } else if (!acceptsKey(current.column(), text[0])) {
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

}  // namespace zim
