/*
 * Builds the deductions dialog: one RecordGrid for each TipoDeducao, each over the view
 * VisaoDeducao returns, plus the maximum label, a read-only total box, OK and a help button. The
 * constructor swaps the session's onDeductionTotal callback for one that writes the total box, and
 * the destructor puts the saved one back. showEvent opens the views, after which the core's
 * confirm and close steps run from OK and from done, each after both grids finish editing.
 * Refusals go through recusaNaGrade to the grid that owns the pending column. The "..." cells put
 * their grid's row into edit and open TfrmRazaoDed, and MostraDeducoes runs the whole dialog
 * between PreparaDeducoes and EncerraDeducoes.
 */
#include "records/ui/deductions_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/startup.h"
#include "base/prompter.h"
#include "base/session.h"
#include "records/deducao_rules.h"
#include "records/deductions.h"
#include "records/ui/deduction_party_dialog.h"
#include "store/dtm.h"
#include "widgets/guard.h"
#include "widgets/help.h"
#include "widgets/record_grid.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {

// Help topic handed to AbreAjuda, together with ArquivoAjuda(), when the status-bar help button is
// clicked.
constexpr int kAjudaDeducoes = 1003;

constexpr const char* kAtencao =
    "Somente deverão ser escrituradas as deduções autorizadas pela legislação municipal vigente. As deduções "
    "indevidas estarão sujeitas às penalizações cabíveis. Informar também o CNPJ/CPF do Tomador de Serviço na "
    "Nota Fiscal emitida declarada";

constexpr const char* kDicaCnpj = "Informe o CNPJ ou CPF sem pontos ou traços.";
constexpr const char* kDicaData = "Informe a data de emissão separada por barras: dd/mm/aaaa";

// Converts each item with qs and keeps the input order; an empty vector gives an empty list.
QStringList lista(const std::vector<std::string>& itens) {
    QStringList l;
    for (const auto& i : itens) l << qs(i);
    return l;
}

// The columns of a deduction grid. The free place (3 in the subcontracted
// grid, 4 in the materials grid) holds the invoice number, hidden; the rules
// move the grids by these places. The pick lists are computed when a cell's
// editor opens, so the municipalities always follow the row's state.
std::vector<ColumnSpec> colunas(Tdtm& dtm, TipoDeducao tipo) {
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    const QString digitos = QStringLiteral("0123456789");
    const QString valores = QStringLiteral("0123456789,.");
    // The municipality lambda below keeps references to dtm and to this view, so both must outlive
    // the grid that holds the column specs.
    Cursor& v = VisaoDeducao(dtm, tipo);
    std::vector<ColumnSpec> c = {
        {.title = u("Razão Social"), .field = "NM_RZSOC_DED", .width = 220, .ellipsis = true},
        {.title = u("CNPJ / CPF"), .field = "CD_CNPJ_CPF_DED", .width = 120, .acceptedKeys = digitos,
         .ellipsis = true, .statusText = u(kDicaCnpj)},
        {.title = u("Data de Emissão"), .field = "DT_EMIS_DED", .width = 95, .acceptedKeys = digitos + "/",
         .inputMask = QStringLiteral("99/99/9999; "), .statusText = u(kDicaData)},
        {.title = u("Nº da Nota Fiscal"), .field = "NR_DOC_DED", .width = 95, .acceptedKeys = digitos,
         .alignment = direita},
        {.title = u("Valor da Nota"), .field = "VL_DOC_DED", .width = 100, .acceptedKeys = valores,
         .alignment = direita},
        {.title = u("Valor da Dedução"), .field = "VL_DED", .width = 100, .acceptedKeys = valores,
         .alignment = direita},
        {.title = u("Estado"), .field = "SG_ESTADO_DED", .width = 50,
         .pickList = [&dtm] { return lista(EstadosDeducao(dtm)); }},
        {.title = u("Município"), .field = "NM_MUNI_DED", .width = 170,
         .pickList = [&dtm, &v] { return lista(MunicipiosDeducao(dtm, v.asString("SG_ESTADO_DED"))); }},
    };
    // NR_NF is read-only with zero width, and criaGrade also hides it, so it never takes typing.
    const ColumnSpec numeroDaNota{.title = u("Número"), .field = "NR_NF", .width = 0, .readOnly = true};
    // In the eight-entry list, index 3 puts NR_NF before NR_DOC_DED and pushes that column to 4;
    // index 4 puts it after NR_DOC_DED, just before VL_DOC_DED.
    c.insert(c.begin() + (tipo == TipoDeducao::Subempreitada ? 3 : 4), numeroDaNota);
    return c;
}

NavigatorHints dicas(TipoDeducao tipo) {
    // The kind's name is built into the four navigator hints, in the order insert, delete,
    // confirm, cancel.
    const QString qual = tipo == TipoDeducao::Subempreitada ? u("Dedução Subempreitada") : u("Dedução Materiais");
    return {u("Inclui uma nova linha de ") + qual, u("Exclui a ") + qual + u(" selecionada"),
            u("Confirma os dados digitados da ") + qual, u("Cancela alteração de dados da ") + qual};
}

// The grid of one kind: a row is stored only when it is left, posted or
// confirmed (Enter takes the cell), every letter is upper-cased, and the
// deletion asks the deduction's own question.
RecordGrid* criaGrade(Tdtm& dtm, TipoDeducao tipo, QWidget* parent) {
    auto* g = new RecordGrid(dtm.session, VisaoDeducao(dtm, tipo), colunas(dtm, tipo),
                             QString::fromUtf8(NomeDaGradeDeducao(tipo)), parent);
    g->setFieldHidden("NR_NF", true);
    g->enterStoresRow = false;
    g->upperCaseEveryLetter = true;
    g->deleteQuestion = PerguntaExclusaoDeducao;
    return g;
}

QGroupBox* grupo(const char* titulo, RecordGrid* grade, TipoDeducao tipo, QWidget* parent) {
    auto* g = new QGroupBox(u(titulo), parent);
    auto* layout = new QVBoxLayout(g);
    layout->addWidget(grade);
    // The navigator's object name follows the kind, so the two navigators of the dialog never
    // share a name.
    const char* navegador =
        tipo == TipoDeducao::Subempreitada ? "dbnDeducoesSubempreitadas" : "dbnDeducoesMateriais";
    layout->addWidget(grade->navigator(navegador, dicas(tipo)));
    return g;
}

}  // namespace

// The grids and the party dialog receive dtm_, which is declared before them in the class, so it
// is already bound when criaGrade and TfrmRazaoDed use it.
TfrmDeducoes::TfrmDeducoes(Tdtm& dtm, QWidget* parent)
    : QDialog(parent),
      dtm_(dtm),
      grdSubempreitadas_(criaGrade(dtm_, TipoDeducao::Subempreitada, this)),
      grdMateriais_(criaGrade(dtm_, TipoDeducao::Materiais, this)),
      lblVL_MAX_(new QLabel(this)),
      edtVL_TOT_DED_(new QLineEdit(this)),
      btnOkDeducoes_(new QPushButton("OK", this)),
      staDeducoes_(new QStatusBar(this)),
      frmRazaoDed_(new TfrmRazaoDed(dtm_, this)) {
    setObjectName("TfrmDeducoes");
    setWindowTitle(u("Informações sobre deduções"));
    setModal(true);
    lblVL_MAX_->setObjectName("lblVL_MAX");
    edtVL_TOT_DED_->setObjectName("edtVL_TOT_DED");
    edtVL_TOT_DED_->setReadOnly(true);
    edtVL_TOT_DED_->setAlignment(Qt::AlignRight);
    btnOkDeducoes_->setObjectName("btnOkDeducoes");
    btnOkDeducoes_->setDefault(true);
    staDeducoes_->setObjectName("staDeducoes");
    staDeducoes_->setSizeGripEnabled(false);
    // The help button sits on the status bar as a permanent widget, so status messages do not
    // cover it.
    auto* btnAjuda = new QPushButton("Ajuda", staDeducoes_);
    btnAjuda->setObjectName("btnAjudaDeducoes");
    staDeducoes_->addPermanentWidget(btnAjuda);

    auto* atencao = new QGroupBox(u("Atenção"), this);
    auto* textoAtencao = new QLabel(u(kAtencao), atencao);
    textoAtencao->setWordWrap(true);
    (new QVBoxLayout(atencao))->addWidget(textoAtencao);

    auto* total = new QHBoxLayout;
    total->addWidget(rotulo("Valor total de deduções: R$", this, true));
    total->addWidget(edtVL_TOT_DED_);
    total->addStretch();
    total->addWidget(btnOkDeducoes_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblVL_MAX_);
    layout->addWidget(grupo("Deduções de Subempreitadas ", grdSubempreitadas_, TipoDeducao::Subempreitada, this), 1);
    layout->addWidget(grupo("Deduções de Materiais  /  outras reduções na base de cálculo ", grdMateriais_,
                            TipoDeducao::Materiais, this),
                      1);
    layout->addLayout(total);
    layout->addWidget(atencao);
    layout->addWidget(staDeducoes_);
    resize(1020, 640);

    // Both grids share the one status bar. Entering a grid re-checks the state column, and leaving
    // it blanks the bar. The ellipsis handler ignores the field it gets, so the name cell and the
    // CNPJ/CPF cell open the same search.
    for (TipoDeducao tipo : {TipoDeducao::Subempreitada, TipoDeducao::Materiais}) {
        RecordGrid* g = grade(tipo);
        g->showStatus = [this](const QString& t) { staDeducoes_->showMessage(t); };
        g->onEnter = [this, g] { ajustaAoMes(g); };
        g->onExit = [this] { staDeducoes_->showMessage(" "); };
        g->onEllipsis = [this, tipo](const std::string&) { pesquisaParte(tipo); };  // both buttons search
    }
    // The previous callback is saved before this one is installed. While the dialog lives, every
    // total the session reports lands in edtVL_TOT_DED_.
    totalAnterior_ = dtm_.session.onDeductionTotal;
    dtm_.session.onDeductionTotal = [this](Currency t) { mostraTotal(t); };
    // The help lambda holds the prompter by reference and opens help inside guarded with it.
    Prompter& p = dtm_.session.prompter();
    connect(btnOkDeducoes_, &QPushButton::clicked, this, [this] { confirma(); });
    connect(btnAjuda, &QPushButton::clicked, this,
            [&p] { guarded(p, [] { AbreAjuda(ArquivoAjuda(), kAjudaDeducoes); }); });
}

// Restores the callback saved in the constructor, so totals reported after this point no longer
// reach the destroyed total box.
TfrmDeducoes::~TfrmDeducoes() { dtm_.session.onDeductionTotal = totalAnterior_; }

RecordGrid* TfrmDeducoes::grade(TipoDeducao tipo) const {
    return tipo == TipoDeducao::Subempreitada ? grdSubempreitadas_ : grdMateriais_;
}

// The base handler runs first. The views are opened only once the constructor has installed the
// total callback, so the total shown on opening reaches the box.
void TfrmDeducoes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    guarded(dtm_.session.prompter(), [this] {
        AbreVisoesDeducoes(dtm_);  // each view's opening shows the total
        lblVL_MAX_->setText(qs(TextoValorMaximoDeducoes(dtm_)));
        for (RecordGrid* g : {grdSubempreitadas_, grdMateriais_}) ajustaAoMes(g);
        grdSubempreitadas_->setFocus();
        grdSubempreitadas_->goToColumn("NM_RZSOC_DED");
    });
}

// TextoTotalDeducoes formats the total reported by the session.
void TfrmDeducoes::mostraTotal(Currency total) { edtVL_TOT_DED_->setText(qs(TextoTotalDeducoes(total))); }

// Entering a grid: the "Estado" column shows only from the cut-over on.
void TfrmDeducoes::ajustaAoMes(RecordGrid* g) { g->setFieldHidden("SG_ESTADO_DED", !DeducoesComEstado(dtm_)); }

// A refusal while rows of both grids are settled: the grid whose rule asked
// for a column shows it; any other failure goes to the error box.
void TfrmDeducoes::recusaNaGrade(std::exception_ptr e) {
    // Subcontracted works are checked first. The first grid with a pending return column takes the
    // refusal and the method returns; with none, the exception is rethrown inside guarded and
    // reported by the prompter.
    for (TipoDeducao tipo : {TipoDeducao::Subempreitada, TipoDeducao::Materiais})
        if (dtm_.session.pendingReturnColumn(NomeDaGradeDeducao(tipo))) return grade(tipo)->showRefusal(e);
    guarded(dtm_.session.prompter(), [&] { std::rethrow_exception(e); });
}

void TfrmDeducoes::confirma() {
    // Both grids end their cell editing before the core's confirmation runs.
    for (RecordGrid* g : {grdSubempreitadas_, grdMateriais_}) g->finishEditing();
    try {
        // Only a true result closes. accept() goes through the overridden done, so FechaDeducoes
        // also runs after a successful confirmation.
        if (ConfirmaDeducoes(dtm_)) accept();
    } catch (...) {
        recusaNaGrade(std::current_exception());
    }
}

// The close steps run for OK, Esc and the window's close alike, because each of these ends in
// done.
void TfrmDeducoes::done(int resultado) {
    for (RecordGrid* g : {grdSubempreitadas_, grdMateriais_}) g->finishEditing();
    try {
        staDeducoes_->clearMessage();
        FechaDeducoes(dtm_);
    } catch (...) {
        recusaNaGrade(std::current_exception());
        // This return skips QDialog::done, which keeps the dialog open on the refused row.
        return;
    }
    QDialog::done(resultado);
}

// The party search of a grid's "..." buttons: its row is put into edit (an
// empty grid starts one) and becomes the dialog's target.
void TfrmDeducoes::pesquisaParte(TipoDeducao alvo) {
    // The refusal and the final focus both go to the grid of the kind being searched.
    RecordGrid* g = grade(alvo);
    try {
        Cursor& v = VisaoDeducao(dtm_, alvo);
        // A view already in edit is left as it is. Otherwise edit() starts the edit, on an empty
        // view a new row, before the party dialog sees it.
        if (!v.inEdit()) v.edit();
        frmRazaoDed_->mostra(alvo);
    } catch (...) {
        g->showRefusal(std::current_exception());
    }
    // Runs whether or not the search failed, so focus always returns to the grid.
    g->setFocus();
}

// When PreparaDeducoes returns false, nothing is shown and EncerraDeducoes is not called.
void MostraDeducoes(Sistema& sistema, QWidget* parent) {
    Tdtm& dtm = *sistema.dtm;
    if (!PreparaDeducoes(dtm)) return;
    try {
        TfrmDeducoes dialogo(dtm, parent);
        // The dialog is destroyed at the end of this block, so its destructor restores the
        // previous total callback before EncerraDeducoes stores the invoice.
        dialogo.exec();
    } catch (...) {
        // If building or running the dialog throws, quiet mode is turned off here, EncerraDeducoes
        // is skipped, and the exception goes on to the caller.
        dtm.session.ModoSilencioso = false;
        throw;
    }
    EncerraDeducoes(dtm);
}

}  // namespace zim
