/*
 * Builds the modal dialog where a declarant's service codes are chosen: a grid of reference codes
 * on the left, read through a cursor and shown by a table model, and the chosen list on the right.
 * escolhe loads the list, resets the filter (which opens the cursor) and runs the dialog. Incluir
 * copies the grid's selected code into the list unless it is already there, Excluir removes the
 * selected list item, and Fechar hands the list to aoFechar, closes the cursor and accepts.
 * escolhe reads the list back once exec returns.
 */
#include "declarants/ui/services_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/prompter.h"
#include "store/dtm.h"
#include "declarants/ui/service_grid.h"
#include "store/schema.h"
#include "widgets/cursor_model.h"
#include "widgets/ui_helpers.h"
#include "widgets/guard.h"

namespace zim {

// With CustomizeWindowHint and only WindowTitleHint, the window shows its title bar without close,
// minimise or maximise buttons. The cursor is built here but not opened; the first filter pass in
// FormShow opens it.
TfrmServicos::TfrmServicos(Tdtm& dtm, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dtm_(dtm),
      prompter_(prompter),
      codigos_(dtm.DBZIM, tableDef("servico_detalhe"), "qryServico_Detalhe") {
    setObjectName("frmServicos");
    setWindowTitle(u("Serviços"));
    setModal(true);

    auto* titulo = rotulo("Serviços constantes na última FDC emitida", this, true);
    edtFiltrarCodigo = new QLineEdit(this);
    edtFiltrarCodigo->setObjectName("edtFiltrarCodigo");
    edtFiltrarCodigo->setMaxLength(5);
    // Column 0 must stay NR_SERV, because codigoDestacado reads the code from column 0 of the
    // selected row; reordering these columns changes what Incluir adds.
    modelo_ = new CursorTableModel(codigos_,
                                   {{.title = u("Código"), .field = "NR_SERV", .width = 60, .readOnly = true},
                                    {.title = u("Descrição"), .field = "DC_SERV", .width = 360, .readOnly = true},
                                    {.title = u("Fim de Vigência"), .field = "DT_FIM_SERV", .width = 110, .readOnly = true}},
                                   this);
    grdServicos = criaGradeServicos(modelo_, this);
    // 5 × 44 gives a minimum of 220 pixels.
    grdServicos->setMinimumHeight(5 * 44);

    lstServico = new QListWidget(this);
    lstServico->setObjectName("lstServico");
    btnIncluirServico = new QPushButton(u("Incluir"), this);
    btnIncluirServico->setObjectName("btnIncluirServico");
    // As the dialog's default button, Incluir is also pressed by Enter typed in the filter box.
    btnIncluirServico->setDefault(true);
    btnExcluirServico = new QPushButton(u("Excluir"), this);
    btnExcluirServico->setObjectName("btnExcluirServico");
    btnConcluirServico = new QPushButton(u("Fechar"), this);
    btnConcluirServico->setObjectName("btnConcluirServico");

    auto* importante = new QGroupBox(u("Importante"), this);
    auto* aviso = rotulo("As  alterações   destes códigos    (inclusão   e exclusão)       somente serão     "
                         "apresentadas  nas novas incidências que forem abertas.",
                         importante);
    aviso->setWordWrap(true);
    (new QVBoxLayout(importante))->addWidget(aviso);

    auto* filtro = new QHBoxLayout;
    filtro->addWidget(rotulo("Filtrar por código: ", this));
    filtro->addWidget(edtFiltrarCodigo);
    filtro->addStretch();
    auto* direita = new QVBoxLayout;
    direita->addWidget(lstServico);
    direita->addWidget(btnIncluirServico);
    direita->addWidget(btnExcluirServico);
    direita->addWidget(importante);
    direita->addWidget(btnConcluirServico);
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(titulo);
    esquerda->addLayout(filtro);
    esquerda->addWidget(grdServicos);
    auto* layout = new QHBoxLayout(this);
    // The stretch factors 3 and 1 give the grid side three quarters of the extra width.
    layout->addLayout(esquerda, 3);
    layout->addLayout(direita, 1);
    resize(760, 420);

    // The filter reruns on every keystroke and on the clear() in Button1Click, whenever the text
    // actually changes.
    connectGuarded(edtFiltrarCodigo, &QLineEdit::textChanged, this, &TfrmServicos::edtFiltrarCodigoChange);
    connectGuarded(btnIncluirServico, &QPushButton::clicked, this, &TfrmServicos::Button1Click);
    connectGuarded(btnExcluirServico, &QPushButton::clicked, this, [this] {
        // Only an item that is both current and selected is removed; deleting a QListWidgetItem
        // takes it out of the list.
        if (QListWidgetItem* item = lstServico->currentItem(); item && item->isSelected()) delete item;
    });
    connectGuarded(btnConcluirServico, &QPushButton::clicked, this, &TfrmServicos::btnConcluirServicosClick);
}

// The chosen list is replaced by `codigos`. The result is read after exec returns, whatever way
// the dialog ended.
QStringList TfrmServicos::escolhe(const QStringList& codigos) {
    lstServico->clear();
    lstServico->addItems(codigos);
    FormShow();
    exec();
    QStringList out;
    for (int i = 0; i < lstServico->count(); ++i) out << lstServico->item(i)->text();
    return out;
}

void TfrmServicos::FormShow() {
    edtFiltrarCodigo->clear();
    // clear() emits textChanged only when the text changes, so with an already empty box no signal
    // arrives; this explicit call makes every show open and filter the cursor.
    edtFiltrarCodigoChange();
    edtFiltrarCodigo->setFocus();
}

// A prefix of the code: "06" shows every code that begins with 06.
void TfrmServicos::edtFiltrarCodigoChange() {
    // Rows whose TP_SERV is "R" are always left out; the prefix term is added only when the box
    // has text.
    std::vector<FilterTerm> filtro = {{"TP_SERV", "<>", "R"}};
    if (const std::string prefixo = ss(edtFiltrarCodigo->text()); !prefixo.empty())
        filtro.push_back({"NR_SERV", "starts", prefixo});
    // The filter is set before open, so the rows read follow it.
    codigos_.setFilter(filtro);
    codigos_.open();
    grdServicos->resizeRowsToContents();  // a few hundred codes at most
    // Selecting the first row lets Incluir add a code right after each filter change. With no rows
    // the selection is cleared, so codigoDestacado returns empty and Incluir warns.
    if (modelo_->rowCount() > 0) grdServicos->selectRow(0);
    else grdServicos->clearSelection();
}

// Returns an empty QString when no row is selected; otherwise column 0 of the first selected row.
QString TfrmServicos::codigoDestacado() const {
    const auto selecionadas = grdServicos->selectionModel()->selectedRows();
    if (selecionadas.isEmpty()) return {};
    return modelo_->data(modelo_->index(selecionadas.first().row(), 0)).toString();
}

void TfrmServicos::Button1Click() {
    const QString codigo = codigoDestacado();
    // Empty code and duplicate are checked in that order, and a duplicate must match exactly.
    if (codigo.isEmpty()) prompter_.warning("Nenhum código foi selecionado");
    else if (!lstServico->findItems(codigo, Qt::MatchExactly).isEmpty()) prompter_.warning("Código já inserido");
    else lstServico->addItem(codigo);
    // Runs in every case. Example: the prefix "06" is typed, then Incluir is pressed; the box
    // empties, the whole list comes back and row 0 is selected.
    edtFiltrarCodigo->clear();
}

// aoFechar receives the list before the cursor closes. The next escolhe opens the cursor again
// through FormShow.
void TfrmServicos::btnConcluirServicosClick() {
    QStringList codigos;
    for (int i = 0; i < lstServico->count(); ++i) codigos << lstServico->item(i)->text();
    if (aoFechar) aoFechar(codigos);
    codigos_.close();
    accept();
}

}  // namespace zim
