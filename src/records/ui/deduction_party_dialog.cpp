/*
 * Lets the user pick a deduction party from a searchable, read-only list and copy it into the
 * current row of one deduction grid's view. mostra records the target kind, clears the filters,
 * shows or hides the state box and column per DeducoesComEstado, and lists every party. With no
 * parties at all it shows a notice and never opens. Pesquisar relists with the typed filters, and
 * OK copies the selected party into the target row and closes. Failures from both buttons are
 * shown through guarded, and the dialog stays open.
 */
#include "records/ui/deduction_party_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/prompter.h"
#include "base/session.h"
#include "store/dtm.h"
#include "widgets/guard.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {

// Filter boxes are limited to the given length and force upper case.
QLineEdit* caixa(const char* nome, int largura, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setMaxLength(largura);
    forcaMaiusculas(e);
    return e;
}

// Cells can be selected but not edited.
QTableWidgetItem* celula(const std::string& texto) {
    auto* item = new QTableWidgetItem(qs(texto));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

TfrmRazaoDed::TfrmRazaoDed(Tdtm& dtm, QWidget* parent)
    : QDialog(parent),
      dtm_(dtm),
      edtNome_(caixa("edtP_nm_rzsoc_ded", 100, this)),
      edtCnpj_(caixa("edtP_cd_cnpj_cpf_ded", 14, this)),
      edtEstado_(caixa("edtP_sg_estado_ded", 8, this)),
      edtMunicipio_(caixa("edtP_nm_muni_ded", 8, this)),
      lblEstado_(rotulo("Estado", this)),
      grdRazaoDed_(new QTableWidget(0, 4, this)),
      staRazaoDed_(new QStatusBar(this)) {
    setObjectName("TfrmRazaoDed");
    setWindowTitle(u("Dados para Dedução"));
    setModal(true);
    staRazaoDed_->setObjectName("staRazaoDed");
    staRazaoDed_->setSizeGripEnabled(false);
    grdRazaoDed_->setObjectName("grdRazaoDed");
    grdRazaoDed_->setHorizontalHeaderLabels({u("Razão Social"), u("CNPJ / CPF "), u("Estado"), u("Município")});
    grdRazaoDed_->verticalHeader()->hide();
    grdRazaoDed_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRazaoDed_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRazaoDed_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRazaoDed_->horizontalHeader()->setStretchLastSection(true);
    grdRazaoDed_->setColumnWidth(0, 260);
    // A party's CNPJ/CPF, its 14 digits as stored, is shown whole.
    LarguraDaColuna(grdRazaoDed_, 1, QString(14, QLatin1Char('9')));

    auto* busca = new QGridLayout;
    busca->addWidget(rotulo("Nome ou Razão Social", this), 0, 0);
    busca->addWidget(rotulo("CNPJ ou CPF", this), 0, 1);
    busca->addWidget(lblEstado_, 0, 2);
    busca->addWidget(rotulo("Município", this), 0, 3);
    busca->addWidget(edtNome_, 1, 0);
    busca->addWidget(edtCnpj_, 1, 1);
    busca->addWidget(edtEstado_, 1, 2);
    busca->addWidget(edtMunicipio_, 1, 3);
    busca->setColumnStretch(0, 3);

    auto* btnPesquisar = new QPushButton("Pesquisar", this);
    btnPesquisar->setObjectName("btnPesquisarDeducao");
    auto* btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOKRazaoDed");
    btnOK->setDefault(true);
    auto* btnFechar = new QPushButton("Fechar", this);
    btnFechar->setObjectName("btnFecharJanela");
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnPesquisar);
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnFechar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotulo("Selecione a Razão Social/Nome para Dedução:", this, true));
    layout->addLayout(busca);
    layout->addWidget(grdRazaoDed_);
    layout->addLayout(botoes);
    layout->addWidget(staRazaoDed_);
    resize(720, 420);

    Prompter& p = dtm_.session.prompter();
    // If copying the party throws, accept is never reached, so the dialog stays open after the
    // message.
    connect(btnPesquisar, &QPushButton::clicked, this, [this, &p] { guarded(p, [this] { pesquisa(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this, &p] { guarded(p, [this] { confirma(); }); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
}

// The target is stored before exec, so confirma copies into that kind's view.
void TfrmRazaoDed::mostra(TipoDeducao alvo) {
    alvo_ = alvo;
    for (QLineEdit* e : {edtNome_, edtCnpj_, edtEstado_, edtMunicipio_}) e->clear();
    staRazaoDed_->clearMessage();
    // Before the cut-over no party has a state: its box and column are not shown.
    const bool comEstado = DeducoesComEstado(dtm_);
    lblEstado_->setVisible(comEstado);
    edtEstado_->setVisible(comEstado);
    grdRazaoDed_->setColumnHidden(2, !comEstado);
    // An empty filter lists every party. That decides whether there is anything to pick.
    preenche({});
    if (partes_.empty()) {
        dtm_.session.prompter().information(SemDeducaoCadastrada);
        return;
    }
    exec();
}

void TfrmRazaoDed::preenche(const FiltroParteDeducao& filtro) {
    partes_ = PesquisaRazaoDed(dtm_, filtro);
    grdRazaoDed_->setRowCount(int(partes_.size()));
    for (int linha = 0; linha < int(partes_.size()); ++linha) {
        const ParteDeducao& p = partes_[size_t(linha)];
        int coluna = 0;
        for (const std::string* texto : {&p.nome, &p.cnpjCpf, &p.estado, &p.municipio})
            grdRazaoDed_->setItem(linha, coluna++, celula(*texto));
    }
    // The first row is selected, so OK with no click picks it.
    if (!partes_.empty()) grdRazaoDed_->setCurrentCell(0, 0);
}

void TfrmRazaoDed::pesquisa() {
    const FiltroParteDeducao filtro{ss(edtNome_->text()), ss(edtCnpj_->text()), ss(edtEstado_->text()),
                                    ss(edtMunicipio_->text())};
    preenche(filtro);
    // With any filter typed, the bar shows how to get the full list back; with none, the bar is
    // cleared.
    if (filtro.vazio()) staRazaoDed_->clearMessage();
    else staRazaoDed_->showMessage(u(ReexibirTodasAsPartes));
}

void TfrmRazaoDed::confirma() {
    const int linha = grdRazaoDed_->currentRow();
    // With no valid row selected, OK closes without copying.
    if (linha >= 0 && linha < int(partes_.size())) CopiaParteDeducao(dtm_, alvo_, partes_[size_t(linha)]);
    accept();
}

}  // namespace zim
