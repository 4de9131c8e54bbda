/*
 * Shows one kind of deduction as an editable table over that kind's cursor view, through a
 * CursorTableModel and a delegate that builds each column's editor. Typed text reaches the model
 * only when it differs from what the cell showed. When the view moves to another row it calls
 * makeCurrent on the model, which may store the row. Every failure goes to recusa, which moves the
 * grid to the column the session's return-column request names and then shows the message. The
 * movendo_ flag marks moves the grid makes itself, so currentChanged does not treat them as the
 * user's. The navigator buttons and the keys all close the open editor before they act.
 */
#include "records/ui/deducao_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "base/prompter.h"
#include "base/session.h"
#include "records/deducao_rules.h"
#include "records/deducoes.h"
#include "store/dtm.h"
#include "ui/cursor_model.h"
#include "ui/guard.h"
#include "ui/ui_helpers.h"

namespace zim {

namespace {

// Status-bar hints that entraNaColuna shows on entering the CNPJ/CPF or issue-date column; any
// other column sends an empty text, which clears the bar.
constexpr const char* kDicaCnpj = "Informe o CNPJ ou CPF sem pontos ou traços.";
constexpr const char* kDicaData = "Informe a data de emissão separada por barras: dd/mm/aaaa";

// Turns the core's string list into the combo's items; an empty vector gives an empty list.
QStringList lista(const std::vector<std::string>& itens) {
    QStringList l;
    for (const auto& i : itens) l << qs(i);
    return l;
}

// The grid's columns. The free place (3 in the subcontracted grid, 4 in the
// materials grid) holds the invoice number, hidden.
std::vector<ColumnSpec> colunas(Tdtm& dtm, TipoDeducao tipo) {
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    // The Município list lambda reads this cursor's SG_ESTADO_DED each time an editor is built, so
    // the list follows the state of the row being edited.
    Cursor& v = VisaoDeducao(dtm, tipo);
    std::vector<ColumnSpec> c = {
        {u("Razão Social"), "NM_RZSOC_DED", 220, false, {}, {}, true},
        {u("CNPJ / CPF"), "CD_CNPJ_CPF_DED", 120, false, "0123456789", {}, true},
        {u("Data de Emissão"), "DT_EMIS_DED", 95, false, "0123456789/"},
        {u("Nº da Nota Fiscal"), "NR_DOC_DED", 95, false, "0123456789", {}, false, direita},
        {u("Valor da Nota"), "VL_DOC_DED", 100, false, "0123456789,.", {}, false, direita},
        {u("Valor da Dedução"), "VL_DED", 100, false, "0123456789,.", {}, false, direita},
        {u("Estado"), "SG_ESTADO_DED", 50, false, {}, [&dtm] { return lista(EstadosDeducao(dtm)); }},
        {u("Município"), "NM_MUNI_DED", 170, false, {},
         [&dtm, &v] { return lista(MunicipiosDeducao(dtm, v.asString("SG_ESTADO_DED"))); }},
    };
    // The subcontracted grid inserts at index 3, before NR_DOC_DED. The materials grid inserts at
    // 4, between NR_DOC_DED and VL_DOC_DED. The constructor hides this column by field name, so
    // the index only fixes where it sits.
    const ColumnSpec numeroDaNota{u("Número"), "NR_NF", 0, true};
    c.insert(c.begin() + (tipo == TipoDeducao::Subempreitada ? 3 : 4), numeroDaNota);
    return c;
}

// A line edit with the "..." button of the party search at its right end.
class EdicaoComBotao : public QLineEdit {
public:
    // The button is a child of the edit, so it is destroyed with it. NoFocus keeps a click from
    // taking the focus away from the edit.
    explicit EdicaoComBotao(QWidget* parent) : QLineEdit(parent), botao_(new QToolButton(this)) {
        botao_->setObjectName("btnReticencias");
        botao_->setText("...");
        botao_->setFocusPolicy(Qt::NoFocus);
        botao_->setCursor(Qt::ArrowCursor);
    }
    QToolButton* botao() const { return botao_; }

protected:
    // The button is a square as tall as the edit, at its right edge. For example, a 120×22 edit
    // puts it at x=98, sized 22×22, and a right text margin of 22 keeps the text from running
    // under it.
    void resizeEvent(QResizeEvent* e) override {
        QLineEdit::resizeEvent(e);
        const int w = height();
        botao_->setGeometry(width() - w, 0, w, height());
        setTextMargins(0, 0, w, 0);
    }

private:
    QToolButton* botao_;
};

// Gives the combo's own line edit for pick-list columns and the editor itself for plain edits; any
// other widget gives null.
QLineEdit* linhaDe(QWidget* editor) {
    if (auto* c = qobject_cast<QComboBox*>(editor)) return c->lineEdit();
    return qobject_cast<QLineEdit*>(editor);
}

// The cell editors: upper case, the keys each column accepts, the date's
// mask, the pick lists and the "..." buttons. A cell left as it was shown
// hands nothing to the record, so walking through a row changes nothing.
class EditorDeducao : public QStyledItemDelegate {
public:
    explicit EditorDeducao(GradeDeducao* grade) : QStyledItemDelegate(grade), grade_(grade) {}

    // Pick-list columns get an editable combo that never adds typed text to its items. If building
    // the list throws, the refusal is shown and the combo opens with no items.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const ColumnSpec& c = grade_->modelo()->column(index.column());
        if (c.pickList) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            try {
                combo->addItems(c.pickList());
            } catch (...) {
                grade_->recusa(std::current_exception());
            }
            forcaMaiusculas(combo->lineEdit());
            return combo;
        }
        QLineEdit* linha;
        if (c.ellipsis) {
            auto* e = new EdicaoComBotao(parent);
            // createEditor is const, but the lambda must emit the delegate's commitData and
            // closeEditor signals.
            auto* self = const_cast<EditorDeducao*>(this);
            QObject::connect(e->botao(), &QToolButton::clicked, e, [self, e, grade = grade_] {
                // The typed text is committed and the editor closed first, so the search sees the
                // record's current values. The search itself runs on the next event-loop turn,
                // after the editor's closing is done.
                emit self->commitData(e);
                emit self->closeEditor(e);
                QTimer::singleShot(0, grade, [grade] {
                    if (grade->aoPesquisarParte) grade->aoPesquisarParte();
                });
            });
            linha = e;
        } else {
            linha = new QLineEdit(parent);
        }
        // The date column gets a digit mask with blanks for the empty places. Other columns allow
        // any run of their accepted keys, including none; escaping makes ",", "." and "/" literal.
        // Columns with neither take any text.
        if (c.field == "DT_EMIS_DED") linha->setInputMask("99/99/9999; ");
        else if (!c.acceptedKeys.isEmpty())
            linha->setValidator(new QRegularExpressionValidator(
                QRegularExpression("[" + QRegularExpression::escape(c.acceptedKeys) + "]*"), linha));
        forcaMaiusculas(linha);
        return linha;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString texto = index.data(Qt::EditRole).toString();
        // The shown text is kept on the editor so setModelData can tell whether the user changed
        // it.
        editor->setProperty("original", texto);
        if (auto* c = qobject_cast<QComboBox*>(editor)) c->setEditText(texto);
        else if (QLineEdit* l = linhaDe(editor)) l->setText(texto);
    }

    // Editors without a line edit hand nothing over. Text typed and then restored to what was
    // shown also counts as unchanged.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QLineEdit* l = linhaDe(editor);
        if (!l) return;
        const QString texto = l->text();
        if (texto == editor->property("original").toString()) return;
        model->setData(index, texto);
    }

private:
    GradeDeducao* grade_;
};

}  // namespace

GradeDeducao::GradeDeducao(Tdtm& dtm, TipoDeducao tipo, QWidget* parent)
    : QTableView(parent),
      dtm_(dtm),
      tipo_(tipo),
      modelo_(new CursorTableModel(VisaoDeducao(dtm, tipo), colunas(dtm, tipo), this)) {
    setObjectName(NomeDaGradeDeducao(tipo));
    mostraNaGrade(this, modelo_);
    // NR_NF stays in the model for the record but is never shown.
    setColumnHidden(colunaDe("NR_NF"), true);
    setItemDelegate(new EditorDeducao(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With AnyKeyPressed, typing on a cell opens its editor with that key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Refusals raised inside the model, such as on setData, follow the same path as the grid's
    // own.
    modelo_->onRefusal = [this](std::exception_ptr e) { recusa(e); };
    // When the cursor changes row on its own, the view follows and keeps its column. The column is
    // 0 when none is current (-1). A row of -1, or the row already shown, is skipped.
    connect(modelo_, &CursorTableModel::currentRowChanged, this, [this](int linha) {
        if (linha >= 0 && linha != currentIndex().row()) acompanhaCursor(std::max(currentIndex().column(), 0));
    });
}

int GradeDeducao::colunaDe(const std::string& campo) const { return modelo_->columnOf(campo); }

// Each button calls one of the grid's own methods through a member pointer; the tooltips name the
// grid's kind.
QWidget* GradeDeducao::criaNavegador(QWidget* parent) {
    const bool sub = tipo_ == TipoDeducao::Subempreitada;
    const QString qual = sub ? u("Dedução Subempreitada") : u("Dedução Materiais");
    auto* barra = new QWidget(parent);
    barra->setObjectName(sub ? "dbnDeducoesSubempreitadas" : "dbnDeducoesMateriais");
    auto* layout = new QHBoxLayout(barra);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    struct Botao {
        const char* nome;
        const char* texto;
        QString dica;
        void (GradeDeducao::*acao)();
    };
    for (const Botao& b : {Botao{"btnInsere", "+", u("Inclui uma nova linha de ") + qual, &GradeDeducao::insere},
                           Botao{"btnExclui", "-", u("Exclui a ") + qual + u(" selecionada"), &GradeDeducao::exclui},
                           Botao{"btnGrava", "✓", u("Confirma os dados digitados da ") + qual,
                                 &GradeDeducao::grava},
                           Botao{"btnCancela", "✗", u("Cancela alteração de dados da ") + qual,
                                 &GradeDeducao::cancela}}) {
        auto* botao = new QToolButton(barra);
        botao->setObjectName(b.nome);
        botao->setText(u(b.texto));
        botao->setToolTip(b.dica);
        // The grid keeps the focus, so pressing a button is not leaving it.
        botao->setFocusPolicy(Qt::NoFocus);
        connect(botao, &QToolButton::clicked, this, b.acao);
        layout->addWidget(botao);
    }
    layout->addStretch();
    return barra;
}

// Does nothing unless a cell is being edited. It walks up from the focus widget to the viewport's
// direct child, which is the editor; for a combo, that is the combo rather than its inner line
// edit. If the focus is outside the viewport, no editor is closed.
void GradeDeducao::fechaEdicao(bool entregar) {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport()) editor = editor->parentWidget();
    if (!editor) return;
    // commitData goes through the delegate's setModelData, so unchanged text is still dropped.
    if (entregar) commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The typed text reaches the current row before the insert, and the focus then lands on Razão
// Social of the new row.
void GradeDeducao::insere() {
    fechaEdicao();
    try {
        modelo_->cursor().insert();
        vaiPara("NM_RZSOC_DED");
    } catch (...) {
        recusa(std::current_exception());
    }
}

void GradeDeducao::exclui() {
    fechaEdicao();
    Cursor& v = modelo_->cursor();
    // An empty view deletes nothing and asks nothing; the question defaults to No.
    if (v.viewRowCount() == 0) return;
    if (!dtm_.session.prompter().questionDefaultNo(PerguntaExclusaoDeducao)) return;
    try {
        v.remove();
    } catch (...) {
        recusa(std::current_exception());
    }
}

void GradeDeducao::grava() {
    fechaEdicao();
    try {
        // Posts only when the cursor is in edit; otherwise the button does nothing.
        if (modelo_->cursor().inEdit()) modelo_->cursor().post();
    } catch (...) {
        recusa(std::current_exception());
    }
}

void GradeDeducao::cancela() {
    // The editor's text is dropped rather than committed. After cancelling, the cursor's row may
    // differ from the view's, for example when an insert is cancelled, so the view follows it.
    fechaEdicao(false);
    modelo_->cursor().cancel();
    acompanhaCursor(std::max(currentIndex().column(), 0));
}

// The state column is hidden whenever DeducoesComEstado is false.
void GradeDeducao::ajustaAoMes() { setColumnHidden(colunaDe("SG_ESTADO_DED"), !DeducoesComEstado(dtm_)); }

// The focus is taken even when the field is not a column or there is no current row. The flag
// makes currentChanged return early, so this move neither stores a row nor shows column help.
void GradeDeducao::vaiPara(const std::string& campo) {
    setFocus();
    const int linha = modelo_->cursor().viewPosition(), coluna = colunaDe(campo);
    if (linha < 0 || coluna < 0) return;
    movendo_ = true;
    setCurrentIndex(modelo_->index(linha, coluna));
    movendo_ = false;
}

void GradeDeducao::armazenaPendente() {
    fechaEdicao();
    try {
        // A failure here reaches recusa, which takes the focus back to the grid.
        modelo_->cursor().checkBrowseMode();
    } catch (...) {
        recusa(std::current_exception());
    }
}

void GradeDeducao::recusa(std::exception_ptr erro) {
    setFocus();
    // The request is taken, not just read, so a later entraNaColuna will not act on it again.
    // Rethrowing inside guarded lets the prompter show the message.
    if (auto campo = dtm_.session.takeReturnColumn(NomeDaGradeDeducao(tipo_))) vaiPara(*campo);
    guarded(dtm_.session.prompter(), [&] { std::rethrow_exception(erro); });
}

// The view follows the cursor's current row, keeping the column.
void GradeDeducao::acompanhaCursor(int coluna) {
    const int linha = modelo_->cursor().viewPosition();
    if (linha < 0 || linha == currentIndex().row()) return;
    movendo_ = true;
    setCurrentIndex(modelo_->index(linha, coluna));
    movendo_ = false;
}

void GradeDeducao::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Calling the base first commits the open editor into the row being left, before that row is
    // stored.
    QTableView::currentChanged(current, previous);  // the open editor hands its text over first
    if (movendo_ || !current.isValid()) return;
    if (!previous.isValid() || current.row() != previous.row()) {
        try {
            // This also runs when there was no previous index, so the first row entered becomes
            // current too. On a refusal the view returns to the cursor's row, the message is
            // shown, and the column help is skipped.
            modelo_->makeCurrent(current.row());  // moving to another row stores this one
        } catch (...) {
            acompanhaCursor(current.column());
            recusa(std::current_exception());
            return;
        }
        acompanhaCursor(current.column());  // storing may have moved the rows
    }
    // currentIndex() is used rather than current, because acompanhaCursor may have changed the
    // row.
    if (!previous.isValid() || current.column() != previous.column()) entraNaColuna(currentIndex().column());
}

// A pending return-column request takes the grid back while the row is being
// typed; the request goes in any case. Then the column's help.
void GradeDeducao::entraNaColuna(int coluna) {
    auto pedido = dtm_.session.takeReturnColumn(NomeDaGradeDeducao(tipo_));
    // The request is honoured only while the row is in edit, only when the field is one of this
    // grid's columns, and only when it is not the column just entered; the help then describes the
    // requested column.
    if (pedido && modelo_->cursor().inEdit() && colunaDe(*pedido) >= 0 && colunaDe(*pedido) != coluna) {
        vaiPara(*pedido);
        coluna = colunaDe(*pedido);
    }
    if (!mostraNaBarra) return;
    const std::string campo = modelo_->column(coluna).field;
    mostraNaBarra(campo == "CD_CNPJ_CPF_DED" ? u(kDicaCnpj) : campo == "DT_EMIS_DED" ? u(kDicaData) : QString());
}

// Insert starts a new row before the current one; Down from the last row (or
// in an empty grid) appends one; Esc cancels the row being typed.
void GradeDeducao::keyPressEvent(QKeyEvent* event) {
    Cursor& v = modelo_->cursor();
    // An empty grid counts as the last row: row -1 with rowCount 0 gives -1 >= -1.
    const bool ultima = currentIndex().row() >= modelo_->rowCount() - 1;
    if (event->key() == Qt::Key_Insert) {
        insere();
    } else if (event->key() == Qt::Key_Down && ultima && v.state() != CursorState::Insert) {
        try {
            v.append();
            // The new row opens in the column that was current, or in column 0 when none was.
            vaiPara(modelo_->column(std::max(currentIndex().column(), 0)).field);
        } catch (...) {
            recusa(std::current_exception());
        }
    } else if (event->key() == Qt::Key_Escape && v.inEdit()) {
        cancela();
    } else {
        QTableView::keyPressEvent(event);
    }
}

}  // namespace zim
