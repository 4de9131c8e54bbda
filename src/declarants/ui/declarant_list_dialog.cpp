/*
 * Provides the modal declarant list, filtered by name, CNPJ/CPF and CCM, in one of two modes. In
 * the main mode (mostraPrincipal), "Abrir" opens the declarant through AbreDeclarante and passes
 * its services to aoAbrir, and "Excluir" deletes it. In the choice mode (escolhe), only the second
 * "Abrir" is visible, and it returns the declarant picked for the given context. modoPrincipal
 * tells the modes apart by whether the first "Abrir" is hidden. Each showing goes through
 * FormShow, which reloads the list unfiltered, and done always restores the main mode, clears the
 * filters and closes the list.
 */
#include "declarants/ui/declarant_list_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/globals.h"
#include "base/prompter.h"
#include "app/startup.h"
#include "widgets/help.h"
#include "declarants/deletion.h"
#include "declarants/ui/deletion_progress.h"
#include "store/schema.h"
#include "widgets/cursor_model.h"
#include "widgets/ui_helpers.h"
#include "widgets/guard.h"

namespace zim {

namespace {

QLineEdit* filtro(const char* nome, int maximo, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setMaxLength(maximo);
    return e;
}

}  // namespace

TfrmListaDeclarante::TfrmListaDeclarante(Sistema& sistema, TfrmExclusao& exclusao, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      s_(sistema),
      exclusao_(exclusao),
      lista_(sistema.dtm->DBZIM, tableDef("declarante"), "qryListaDeclarante") {
    setObjectName("frmListaDeclarante");
    setWindowTitle(u("Escolha o declarante"));
    setModal(true);

    PreparaListaDeclarantes(lista_);
    const auto centro = Qt::AlignCenter;
    modelo_ = new CursorTableModel(
        lista_,
        {{.title = u("Nome ou Razão Social"), .field = "NM_RZSOC_DEC", .width = 230, .readOnly = true},
         {.title = u("CNPJ ou CPF"), .field = "CD_CNPJ_CPF_DEC", .width = 130, .readOnly = true, .alignment = centro},
         {.title = u("CCM"), .field = "CD_CCM_DEC", .width = 100, .readOnly = true, .alignment = centro}},
        this);
    grdDeclarante = new QTableView(this);
    grdDeclarante->setObjectName("grdDeclarante");
    mostraNaGrade(grdDeclarante, modelo_);
    grdDeclarante->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDeclarante->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDeclarante->setEditTriggers(QAbstractItemView::NoEditTriggers);

    edtP_nm_rzsoc = filtro("edtP_nm_rzsoc", 100, this);
    edtP_cd_cnpj_cpf = filtro("edtP_cd_cnpj_cpf", 14, this);
    // The maximum lengths are 100 for the name, 14 for the identifier (a CNPJ without punctuation)
    // and 8 for the CCM.
    edtP_cd_ccm = filtro("edtP_cd_ccm", 8, this);
    // Name and CNPJ/CPF filters are upper case; the CCM is taken as typed.
    forcaMaiusculas(edtP_nm_rzsoc);
    forcaMaiusculas(edtP_cd_cnpj_cpf);

    btnAbrirDeclarante = botao("btnAbrirDeclarante", "Abrir", this);
    btnExcluirDeclarante = botao("btnExcluirDeclarante", "Excluir", this);
    btnAbrirDeclaranteDeclaracao = botao("btnAbrirDeclaranteDeclaracao", "Abrir", this);
    // The second "Abrir" belongs to the choice mode. It stays hidden until escolhe shows it, and
    // its visibility is what modoPrincipal reads.
    btnAbrirDeclaranteDeclaracao->hide();
    btnAbrirDeclarante->setDefault(true);  // a dialog has one default button: the visible "Abrir"
    btnFecharJanela = botao("btnFecharJanela", "Fechar", this);
    btnPesquisarDeclarante = botao("btnPesquisarDeclarante", "Pesquisar", this);
    staListaDeclarante = new QLabel(this);
    staListaDeclarante->setObjectName("staListaDeclarante");
    QFont f = staListaDeclarante->font();
    f.setBold(true);
    staListaDeclarante->setFont(f);
    staListaDeclarante->setWordWrap(true);  // the search hint is longer than the dialog is wide
    BitBtn1 = botao("BitBtn1", "?", this);

    auto* filtros = new QGridLayout;
    filtros->addWidget(rotulo("Filtrar por:", this, true), 0, 0, 1, 3);
    filtros->addWidget(rotulo("Nome ou Razão Social", this), 1, 0);
    filtros->addWidget(rotulo("CNPJ ou CPF", this), 1, 1);
    filtros->addWidget(rotulo("CCM", this), 1, 2);
    filtros->addWidget(edtP_nm_rzsoc, 2, 0);
    filtros->addWidget(edtP_cd_cnpj_cpf, 2, 1);
    filtros->addWidget(edtP_cd_ccm, 2, 2);
    filtros->addWidget(btnPesquisarDeclarante, 2, 3);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton* b : {btnAbrirDeclarante, btnAbrirDeclaranteDeclaracao, btnExcluirDeclarante, btnFecharJanela})
        botoes->addWidget(b);
    auto* status = new QHBoxLayout;
    status->addWidget(staListaDeclarante, 1);
    status->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdDeclarante, 1);
    layout->addLayout(filtros);
    layout->addLayout(botoes);
    layout->addLayout(status);
    setFixedSize(520, 420);

    connectGuarded(btnPesquisarDeclarante, &QPushButton::clicked, this, &TfrmListaDeclarante::btnPesquisarDeclaranteClick);
    connectGuarded(btnAbrirDeclarante, &QPushButton::clicked, this, &TfrmListaDeclarante::btnAbrirDeclaranteClick);
    // Both "Abrir" buttons and a double click on the grid lead to the same handler, which branches
    // on the mode.
    connectGuarded(btnAbrirDeclaranteDeclaracao, &QPushButton::clicked, this, &TfrmListaDeclarante::btnAbrirDeclaranteClick);
    connectGuarded(grdDeclarante, &QTableView::doubleClicked, this, [this] { btnAbrirDeclaranteClick(); });
    connectGuarded(btnExcluirDeclarante, &QPushButton::clicked, this, &TfrmListaDeclarante::btnExcluirDeclaranteClick);
    connectGuarded(btnFecharJanela, &QPushButton::clicked, this, &QDialog::reject);
    LigaAjuda(BitBtn1, this, 1010);
}

// isHidden reflects the explicit hide/show calls, so it gives the mode even before the dialog is
// on screen.
bool TfrmListaDeclarante::modoPrincipal() const { return !btnAbrirDeclarante->isHidden(); }

void TfrmListaDeclarante::mostraPrincipal() {
    FormShow();
    // exec blocks until a button or the window closes the dialog, and done then returns it to the
    // main mode.
    exec();
}

std::optional<DeclaranteEscolhido> TfrmListaDeclarante::escolhe(const std::string& contexto) {
    contexto_ = contexto;
    // Cleared first, so a dialog closed without choosing returns nullopt.
    escolhido_.reset();
    btnAbrirDeclarante->hide();
    btnExcluirDeclarante->hide();
    btnAbrirDeclaranteDeclaracao->show();
    btnAbrirDeclaranteDeclaracao->setDefault(true);
    FormShow();
    exec();
    return escolhido_;
}

void TfrmListaDeclarante::FormShow() {
    if (escondeAbas) escondeAbas();
    // The remembered search is reset so that a deletion after reopening reloads the list
    // unfiltered, as it is shown.
    ultimaPesquisa_ = {};
    mostraLista({});
    habilitaBotoes();
}

void TfrmListaDeclarante::mostraLista(const std::vector<FilterTerm>& filtro) {
    lista_.setFilter(filtro);
    lista_.open();
    // The first row is selected so "Abrir" and "Excluir" act on a highlighted row right away.
    if (lista_.viewRowsRead() > 0) grdDeclarante->selectRow(0);
}

// Every "Abrir" and the delete button need a highlighted row.
void TfrmListaDeclarante::habilitaBotoes() {
    const bool temLinhas = lista_.viewRowsRead() > 0;
    btnAbrirDeclarante->setEnabled(temLinhas);
    btnExcluirDeclarante->setEnabled(temLinhas);
    btnAbrirDeclaranteDeclaracao->setEnabled(temLinhas);
}

std::optional<LinhaDeclarante> TfrmListaDeclarante::linhaDestacada() const {
    const int r = grdDeclarante->currentIndex().row();
    // With no current row, the index row is -1 and the result is nullopt.
    if (r < 0 || r >= modelo_->rowCount()) return std::nullopt;
    // Values are read through the model by field name, so the column order in the grid does not
    // matter.
    auto texto = [&](const char* campo) { return ss(modelo_->data(modelo_->index(r, modelo_->columnOf(campo))).toString()); };
    return LinhaDeclarante{texto("NM_RZSOC_DEC"), texto("CD_CNPJ_CPF_DEC"), texto("CD_CCM_DEC")};
}

void TfrmListaDeclarante::btnPesquisarDeclaranteClick() {
    // The search is remembered so that the list reloaded after a deletion keeps the same filter.
    ultimaPesquisa_ = {ss(edtP_nm_rzsoc->text()), ss(edtP_cd_cnpj_cpf->text()), ss(edtP_cd_ccm->text())};
    mostraLista(FiltroDeclarantes(ultimaPesquisa_.nome, ultimaPesquisa_.cnpjCpf, ultimaPesquisa_.ccm));
    const bool filtrado = !ultimaPesquisa_.nome.empty() || !ultimaPesquisa_.cnpjCpf.empty() || !ultimaPesquisa_.ccm.empty();
    // The filter hint appears only while at least one filter is filled in.
    staListaDeclarante->setText(filtrado ? u(DicaFiltroDeclarantes) : QString());
}

void TfrmListaDeclarante::btnAbrirDeclaranteClick() {
    auto linha = linhaDestacada();
    if (!linha) return;  // an empty list has nothing to open
    if (modoPrincipal()) {
        std::vector<std::string> servicos;
        // If the declarant cannot be opened, the dialog stays open on the list.
        if (!AbreDeclarante(*s_.dtm, linha->cnpjCpf, linha->ccm, servicos)) return;
        // The dialog is closed before aoAbrir runs, so the callback works with the dialog already
        // back in its main mode and its list closed.
        accept();
        if (aoAbrir) aoAbrir(servicos);
        return;
    }
    // escolhe returns this value once exec ends.
    escolhido_ = EscolheDeclarante(*s_.dtm, linha->cnpjCpf, linha->ccm, contexto_);
    accept();
}

void TfrmListaDeclarante::btnExcluirDeclaranteClick() {
    auto linha = linhaDestacada();
    if (!linha) return;
    Prompter& prompter = s_.session.prompter();
    // Both questions default to "no", and declining either one cancels the deletion.
    if (!prompter.questionDefaultNo(PerguntaExclusaoDeclarante) ||
        !prompter.questionDefaultNo(PerguntaExclusaoDadosDeclarante))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    staListaDeclarante->setText(u("Excluindo declarante ..."));
    // The deletion runs on dtmClone, not on the module that feeds the list. The wait cursor is
    // restored whether or not it succeeds.
    const bool ok = ExcluiDeclarante(*s_.dtmClone, prompter, exclusao_, linha->cnpjCpf, linha->ccm);
    staListaDeclarante->clear();
    QApplication::restoreOverrideCursor();
    if (!ok) return;
    edtP_nm_rzsoc->clear();
    edtP_cd_cnpj_cpf->clear();
    edtP_cd_ccm->clear();
    // The filter edits are emptied, but the list is reloaded with the last search's filter, and
    // the buttons follow the new row count.
    mostraLista(FiltroDeclarantes(ultimaPesquisa_.nome, ultimaPesquisa_.cnpjCpf, ultimaPesquisa_.ccm));
    habilitaBotoes();
    prompter.information("Declarante excluído!");
}

// Each showing starts in the list, so Enter runs the default "Abrir" rather
// than the button that closed the dialog last time.
void TfrmListaDeclarante::showEvent(QShowEvent* e) {
    guarded([this, e] {
        QDialog::showEvent(e);
        grdDeclarante->setFocus();
    });
}

// However the dialog closes, it returns to its main mode, empty.
void TfrmListaDeclarante::done(int r) {
    btnAbrirDeclarante->show();
    btnExcluirDeclarante->show();
    btnAbrirDeclaranteDeclaracao->hide();
    btnAbrirDeclarante->setDefault(true);
    staListaDeclarante->clear();
    edtP_nm_rzsoc->clear();
    edtP_cd_cnpj_cpf->clear();
    edtP_cd_ccm->clear();
    contexto_.clear();
    // Closing the list here makes the next FormShow open it again with a fresh filter.
    lista_.close();
    QDialog::done(r);
}

}  // namespace zim
