/*
 * Runs the modal deductions dialog: two GradeDeducao grids (subcontracting and materials), each
 * with its navigator, the maximum-value label, the read-only total, OK, and a status bar with
 * Ajuda. While it lives, the session's deduction-total hook shows totals in this dialog; the
 * previous hook comes back on destruction. MostraDeducoes prepares the data, runs the dialog, then
 * ends the work. showEvent opens the views, OK runs the core's confirmation, and every close
 * passes through done, where the core may refuse and keep the dialog open. Application-wide focus
 * changes are watched, so that leaving a grid stores its pending row.
 */
#include "records/ui/deducoes_dialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/startup.h"
#include "base/prompter.h"
#include "base/session.h"
#include "records/deducao_rules.h"
#include "records/deducoes.h"
#include "records/ui/deducao_grid.h"
#include "records/ui/razao_ded_dialog.h"
#include "store/dtm.h"
#include "ui/guard.h"
#include "ui/help.h"
#include "ui/ui_helpers.h"

namespace zim {

namespace {

constexpr int kAjudaDeducoes = 1003;

constexpr const char* kAtencao =
    "Somente deverão ser escrituradas as deduções autorizadas pela legislação municipal vigente. As deduções "
    "indevidas estarão sujeitas às penalizações cabíveis. Informar também o CNPJ/CPF do Tomador de Serviço na "
    "Nota Fiscal emitida declarada";

// Stacks a grid above its own navigator inside a titled group box.
QGroupBox* grupo(const char* titulo, GradeDeducao* grade, QWidget* parent) {
    auto* g = new QGroupBox(u(titulo), parent);
    auto* layout = new QVBoxLayout(g);
    layout->addWidget(grade);
    layout->addWidget(grade->criaNavegador(g));
    return g;
}

}  // namespace

TfrmDeducoes::TfrmDeducoes(Tdtm& dtm, QWidget* parent)
    : QDialog(parent),
      dtm_(dtm),
      grdSubempreitadas_(new GradeDeducao(dtm_, TipoDeducao::Subempreitada, this)),
      grdMateriais_(new GradeDeducao(dtm_, TipoDeducao::Materiais, this)),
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
    // Both groups have stretch 1, so the grids share any extra height equally.
    layout->addWidget(grupo("Deduções de Subempreitadas ", grdSubempreitadas_, this), 1);
    layout->addWidget(grupo("Deduções de Materiais  /  outras reduções na base de cálculo ", grdMateriais_, this), 1);
    layout->addLayout(total);
    layout->addWidget(atencao);
    layout->addWidget(staDeducoes_);
    resize(1020, 640);

    for (GradeDeducao* g : {grdSubempreitadas_, grdMateriais_}) {
        g->mostraNaBarra = [this](const QString& t) { staDeducoes_->showMessage(t); };
        g->aoPesquisarParte = [this, g] { pesquisaParte(g->tipo()); };
    }
    // The current hook is saved so the destructor can put it back.
    totalAnterior_ = dtm_.session.onDeductionTotal;
    dtm_.session.onDeductionTotal = [this](std::int64_t t) { mostraTotal(t); };
    Prompter& p = dtm_.session.prompter();
    connect(btnOkDeducoes_, &QPushButton::clicked, this, [this] { confirma(); });
    connect(btnAjuda, &QPushButton::clicked, this,
            [&p] { guarded(p, [] { AbreAjuda(ArquivoAjuda(), kAjudaDeducoes); }); });
    // The connection is kept so the destructor can cut it before the dialog's own teardown moves
    // the focus.
    foco_ = connect(qApp, &QApplication::focusChanged, this, &TfrmDeducoes::focoMudou);
}

TfrmDeducoes::~TfrmDeducoes() {
    // Hiding as it goes away moves the focus: this window no longer listens.
    disconnect(foco_);
    dtm_.session.onDeductionTotal = totalAnterior_;
}

GradeDeducao* TfrmDeducoes::grade(TipoDeducao tipo) const {
    return tipo == TipoDeducao::Subempreitada ? grdSubempreitadas_ : grdMateriais_;
}

void TfrmDeducoes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Inside guarded, a failure while opening the views shows a message and the dialog stays open.
    guarded(dtm_.session.prompter(), [this] {
        AbreVisoesDeducoes(dtm_);  // each view's opening shows the total
        lblVL_MAX_->setText(qs(TextoValorMaximoDeducoes(dtm_)));
        for (GradeDeducao* g : {grdSubempreitadas_, grdMateriais_}) g->ajustaAoMes();
        grdSubempreitadas_->setFocus();
        grdSubempreitadas_->vaiPara("NM_RZSOC_DED");
    });
}

void TfrmDeducoes::mostraTotal(std::int64_t dezMilesimos) { edtVL_TOT_DED_->setText(qs(TextoTotalDeducoes(dezMilesimos))); }

// A refusal while rows of both grids are settled: the grid whose rule asked
// for a column shows it; any other failure goes to the error box.
static void recusaNaGrade(Tdtm& dtm, std::initializer_list<GradeDeducao*> grades, std::exception_ptr e) {
    for (GradeDeducao* g : grades)
        if (dtm.session.pendingReturnColumn(NomeDaGradeDeducao(g->tipo()))) return g->recusa(e);
    guarded(dtm.session.prompter(), [&] { std::rethrow_exception(e); });
}

void TfrmDeducoes::confirma() {
    // Both grids commit their open editors before the core checks the rows.
    for (GradeDeducao* g : {grdSubempreitadas_, grdMateriais_}) g->fechaEdicao();
    try {
        // accept only when the core confirms; accept itself comes through done, so FechaDeducoes
        // still runs.
        if (ConfirmaDeducoes(dtm_)) accept();
    } catch (...) {
        recusaNaGrade(dtm_, {grdSubempreitadas_, grdMateriais_}, std::current_exception());
    }
}

// Every close path (accept, reject, Esc) ends here. If FechaDeducoes throws, the refusal is shown
// and the dialog stays open.
void TfrmDeducoes::done(int resultado) {
    for (GradeDeducao* g : {grdSubempreitadas_, grdMateriais_}) g->fechaEdicao();
    try {
        staDeducoes_->clearMessage();
        FechaDeducoes(dtm_);
    } catch (...) {
        recusaNaGrade(dtm_, {grdSubempreitadas_, grdMateriais_}, std::current_exception());
        return;
    }
    QDialog::done(resultado);
}

// The party search of a grid's "..." buttons: its row is put into edit (an
// empty grid starts one) and becomes the dialog's target.
void TfrmDeducoes::pesquisaParte(TipoDeducao alvo) {
    GradeDeducao* g = grade(alvo);
    try {
        Cursor& v = VisaoDeducao(dtm_, alvo);
        if (!v.inEdit()) v.edit();
        frmRazaoDed_->mostra(alvo);
    } catch (...) {
        g->recusa(std::current_exception());
    }
    // The focus returns to the grid whether the search succeeded, was refused, or was closed.
    g->setFocus();
}

// Leaving a grid for another control of the dialog stores its pending row,
// once the focus change is over (a refusal takes the focus back).
void TfrmDeducoes::focoMudou(QWidget* antes, QWidget* agora) {
    // Focus moving to or from nothing, or to a widget outside this dialog, stores nothing.
    if (!antes || !agora || !isAncestorOf(agora)) return;
    for (GradeDeducao* g : {grdSubempreitadas_, grdMateriais_}) {
        const bool saiu = (antes == g || g->isAncestorOf(antes)) && agora != g && !g->isAncestorOf(agora);
        if (!saiu) continue;
        // A single space replaces the grid's column hint in the bar.
        staDeducoes_->showMessage(" ");
        // The call is deferred to the next event-loop turn, so the focus change finishes first and
        // a refusal can take the focus back.
        QTimer::singleShot(0, g, [g] { g->armazenaPendente(); });
    }
}

void MostraDeducoes(Sistema& sistema, QWidget* parent) {
    Tdtm& dtm = *sistema.dtm;
    // When the core declines to prepare, no dialog is shown.
    if (!PreparaDeducoes(dtm)) return;
    try {
        TfrmDeducoes dialogo(dtm, parent);
        dialogo.exec();
    } catch (...) {
        // A failure turns silent mode off and is rethrown, and EncerraDeducoes is skipped; after a
        // normal exec it runs whatever the dialog's result.
        dtm.session.ModoSilencioso = false;
        throw;
    }
    EncerraDeducoes(dtm);
}

}  // namespace zim
