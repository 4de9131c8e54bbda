#include "declarants/ui/services_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/prompter.h"
#include "store/dtm.h"
#include "declarants/ui/service_grid.h"
#include "ui/ui_helpers.h"
#include "ui/guard.h"

namespace zim {

TfrmServicos::TfrmServicos(Tdtm& dtm, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dtm_(dtm), prompter_(prompter) {
    setObjectName("frmServicos");
    setWindowTitle(u("Serviços"));
    setModal(true);

    auto* titulo = rotulo("Serviços constantes na última FDC emitida", this, true);
    edtFiltrarCodigo = new QLineEdit(this);
    edtFiltrarCodigo->setObjectName("edtFiltrarCodigo");
    edtFiltrarCodigo->setMaxLength(5);
    grdServicos = criaGradeServicos(this);
    grdServicos->setMinimumHeight(5 * 44);

    lstServico = new QListWidget(this);
    lstServico->setObjectName("lstServico");
    btnIncluirServico = new QPushButton(u("Incluir"), this);
    btnIncluirServico->setObjectName("btnIncluirServico");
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
    layout->addLayout(esquerda, 3);
    layout->addLayout(direita, 1);
    resize(760, 420);

    connectGuarded(edtFiltrarCodigo, &QLineEdit::textChanged, this, &TfrmServicos::edtFiltrarCodigoChange);
    connectGuarded(btnIncluirServico, &QPushButton::clicked, this, &TfrmServicos::Button1Click);
    connectGuarded(btnExcluirServico, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = lstServico->currentItem(); item && item->isSelected()) delete item;
    });
    connectGuarded(btnConcluirServico, &QPushButton::clicked, this, &TfrmServicos::btnConcluirServicosClick);
}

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
    // Every code and period but the collection codes, in code order.
    Query& q = dtm_.qryServico_Detalhe;
    q.close();
    q.open();
    grdServicos->setRowCount(0);
    for (q.first(); !q.eof(); q.next())
        adicionaServico(grdServicos, q.field("NR_SERV").asString(), q.field("DC_SERV").asString(),
                        q.field("DT_FIM_SERV").asDate());
    q.close();
    grdServicos->resizeRowsToContents();
    edtFiltrarCodigo->clear();
    edtFiltrarCodigoChange();
    edtFiltrarCodigo->setFocus();
}

// A prefix of the code: "06" shows every code that begins with 06.
void TfrmServicos::edtFiltrarCodigoChange() {
    const QString prefixo = edtFiltrarCodigo->text();
    int primeira = -1;
    for (int r = 0; r < grdServicos->rowCount(); ++r) {
        bool mostra = grdServicos->item(r, 0)->text().startsWith(prefixo);
        grdServicos->setRowHidden(r, !mostra);
        if (mostra && primeira < 0) primeira = r;
    }
    if (primeira >= 0) grdServicos->selectRow(primeira);
    else grdServicos->clearSelection();
}

void TfrmServicos::Button1Click() {
    const auto selecionadas = grdServicos->selectionModel()->selectedRows();
    QString codigo;
    if (!selecionadas.isEmpty() && !grdServicos->isRowHidden(selecionadas.first().row()))
        codigo = grdServicos->item(selecionadas.first().row(), 0)->text();
    if (codigo.isEmpty()) prompter_.warning("Nenhum código foi selecionado");
    else if (!lstServico->findItems(codigo, Qt::MatchExactly).isEmpty()) prompter_.warning("Código já inserido");
    else lstServico->addItem(codigo);
    edtFiltrarCodigo->clear();
}

void TfrmServicos::btnConcluirServicosClick() {
    QStringList codigos;
    for (int i = 0; i < lstServico->count(); ++i) codigos << lstServico->item(i)->text();
    if (aoFechar) aoFechar(codigos);
    accept();
}

}  // namespace zim
