/*
 * Modal list of the fiscal models. Each time the dialog is shown, the grid is refilled from
 * ModelosFiscais with no row selected. Moving to a row hands that row's key to
 * SelecionaModeloFiscal at once. OK closes the dialog only when ConfirmaModeloFiscal agrees. The
 * slots and the show handler run through the guarded helpers.
 */
#include "domain/ui/model_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/prompter.h"
#include "base/session.h"
#include "widgets/help.h"
#include "domain/model_list.h"
#include "domain/vocabularies.h"
#include "store/dtm.h"
#include "widgets/guard.h"

namespace zim {

namespace {

// Cells can be selected but not edited, which keeps the grid read-only.
QTableWidgetItem* celula(const std::string& texto) {
    auto* item = new QTableWidgetItem(QString::fromStdString(texto));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

TfrmTipos_Docto_Fiscal::TfrmTipos_Docto_Fiscal(Tdtm& dtm, QWidget* parent)
    : QDialog(parent),
      dtm_(dtm),
      grdTipos_(new QTableWidget(0, 2, this)),
      lblSelecione_(new QLabel(QString::fromUtf8(InstrucaoListaModelos), this)),
      btnOK_(new QPushButton("OK", this)),
      btnAjuda_(new QPushButton("Ajuda", this)) {
    setObjectName("TfrmTipos_Docto_Fiscal");
    setWindowTitle(QString::fromUtf8(TituloListaModelos));
    setModal(true);
    grdTipos_->setObjectName("grdTipos");
    lblSelecione_->setObjectName("lblSelecione");
    btnOK_->setObjectName("btnOK");
    btnAjuda_->setObjectName("btnAjuda");

    grdTipos_->setHorizontalHeaderLabels({"Tipo", QString::fromUtf8("Descrição")});
    grdTipos_->verticalHeader()->hide();
    grdTipos_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTipos_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTipos_->horizontalHeader()->setStretchLastSection(true);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK_);
    botoes->addWidget(btnAjuda_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSelecione_);
    layout->addWidget(grdTipos_);
    layout->addLayout(botoes);
    resize(560, 520);

    // currentCellChanged passes the new row as its first argument, and the lambda keeps only that
    // one.
    connectGuarded(grdTipos_, &QTableWidget::currentCellChanged, this, [this](int linha) { selecionaLinha(linha); });
    connectGuarded(btnOK_, &QPushButton::clicked, this, [this] { confirma(); });
    LigaAjuda(btnAjuda_, this, AjudaListaModelos);
}

void TfrmTipos_Docto_Fiscal::showEvent(QShowEvent* event) {
    // The list is refilled before the base handler runs, so it is current when the dialog appears.
    guarded([this] { preencheModelos(); });
    QDialog::showEvent(event);
}

void TfrmTipos_Docto_Fiscal::preencheModelos() {
    // Signals are blocked so that clearing the grid, filling it and resetting the current cell
    // never reach selecionaLinha and write a model.
    QSignalBlocker bloqueio(grdTipos_);
    const auto& modelos = ModelosFiscais();
    grdTipos_->clearContents();
    grdTipos_->setRowCount(int(modelos.size()));
    for (int linha = 0; linha < int(modelos.size()); ++linha) {
        grdTipos_->setItem(linha, 0, celula(modelos[size_t(linha)].chave));
        grdTipos_->setItem(linha, 1, celula(modelos[size_t(linha)].legenda));
    }
    // No row is current after filling, so a model is written only when the user moves to a row.
    grdTipos_->setCurrentCell(-1, -1);
}

void TfrmTipos_Docto_Fiscal::selecionaLinha(int linha) {
    // Row -1 arrives when the current cell is cleared. It is ignored, as is any row outside the
    // grid.
    if (linha < 0 || linha >= grdTipos_->rowCount()) return;
    guarded(dtm_.session.prompter(),
            [&] { SelecionaModeloFiscal(dtm_, grdTipos_->item(linha, 0)->text().toStdString()); });
}

void TfrmTipos_Docto_Fiscal::confirma() {
    // When ConfirmaModeloFiscal returns false the dialog stays open.
    if (ConfirmaModeloFiscal(dtm_)) accept();
}

}  // namespace zim
