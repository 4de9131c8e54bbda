/*
 * Builds the main window: a stacked area that switches between the start panel and the tab widget
 * of the open declarant, a menu bar whose actions and menus are kept by object name, and a status
 * bar. The constructor lays everything out, hooks the store's busy notice and the session
 * callbacks, and ends with FormCreate, which checks the regional settings and reads the settings
 * file; only then is criado() true. setJanelas receives the other windows and builds the tab
 * contents. The first showing runs the reference update. Closing asks the user, checks for pending
 * edits and writes the settings back. The shared state is the data module's cursors: menu items
 * and tab changes close them before other windows reopen them.
 */
#include "shell/main_window.h"

#include "store/database.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "app/pending_edits.h"
#include "base/prompter.h"
#include "app/reference_update.h"
#include "app/regional.h"
#include "app/settings.h"
#include "app/startup.h"
#include "shell/about_dialog.h"
#include "widgets/help.h"
#include "declarants/registration.h"
#include "declarants/ui/declarant_list_dialog.h"
#include "declarants/ui/fiscal_tab.h"
#include "reports/ui/report_preview.h"
#include "reports/ui/summary_tab.h"
#include "declarants/ui/registration_tab.h"
#include "domain/ui/model_list_dialog.h"
#include "records/ui/complement_dialogs.h"
#include "widgets/notice_windows.h"
#include "widgets/record_grid.h"
#include "widgets/ui_helpers.h"
#include "shell/windows.h"
#include "interchange/ui/import_window.h"
#include "transmission/ui/selection_window.h"
#include "declaration/ui/generation_dialog.h"
#include "widgets/guard.h"

namespace zim {

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 539;

// Each style flag is set explicitly, so false clears a bold, italic or underline inherited from
// the parent's font.
QLabel* label(const char* text, QWidget* parent, bool bold = false, bool italic = false, bool underline = false) {
    auto* l = new QLabel(u(text), parent);
    QFont f = l->font();
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    l->setFont(f);
    return l;
}

// The start panel's picture, drawn rather than shipped as a file.
QPixmap startPicture() {
    // A 330 x 150 white picture with a gradient rounded rectangle inset 10 pixels. The title is
    // centred in the upper band (y 10 to 100), and the subtitle is centred in the lower band (y 90
    // to 130), both inside the rectangle's 130-pixel height.
    QPixmap pix(330, 150);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 330, 0);
    g.setColorAt(0, QColor(0x5b, 0x2a, 0x86));
    g.setColorAt(1, QColor(0x9b, 0x6a, 0xc6));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(10, 10, 310, 130, 12, 12);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(34);
    p.setFont(f);
    p.drawText(QRect(10, 10, 310, 90), Qt::AlignCenter, "ZIM");
    f.setPointSize(9);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(10, 90, 310, 40), Qt::AlignCenter, u("Sistema de Informação Mensal Zonal"));
    return pix;
}

}  // namespace

TfrmPrincipal::TfrmPrincipal(Sistema& sistema, QWidget* parent) : QMainWindow(parent), sistema_(sistema) {
    setObjectName("frmPrincipal");
    setWindowTitle(u(TituloPrincipal));
    area_ = new QStackedWidget(this);
    criaPainelInicial(area_);
    criaAbas(area_);
    setCentralWidget(area_);
    // The menus must exist before the fixed size below reads the menu bar's height, and before
    // FormCreate looks up mnuReexibir by name; acao returns null for a name not yet registered.
    criaMenus();
    statusBar()->setObjectName("statusBar");
    statusBar()->setSizeGripEnabled(false);
    // A store held by another program: the status line and the cursor say why
    // nothing moves for up to a few seconds.
    Database::setBusyNotice([this](bool aguardando) {
        if (aguardando) {
            // Each true pushes an override cursor and each false pops one, so the notices must
            // come in pairs or the cursor stack is left unbalanced.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            statusBar()->showMessage(u("Aguardando: o banco de dados está em uso por outro programa..."));
            // Paints the message now rather than at the next pass of the event loop.
            statusBar()->repaint();
        } else {
            QApplication::restoreOverrideCursor();
            statusBar()->clearMessage();
        }
    });
    // Fixed size, centred on the desktop: the client area below the menu bar is 800 x 539.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // Requests from the session select a tab by object name without running the tab routine; the
    // sub-tab argument is ignored.
    sistema_.session.onShowTab = [this](const std::string& tab, const std::string& sub) { mostraAba(tab, sub); };
    // What any window's slot fails with reaches the user through this session.
    installGuardSession(&sistema_.session);
    instalaComportamentoComum();
    InstalaTeclaDeAjuda();
    DefineTopicoAjuda(this, 1022);
    // Runs last, so an early return there leaves criado_ false and main ends the program.
    FormCreate();
}

// Every hook installed with this window captured is removed, so no later notice or session call
// reaches a destroyed window.
TfrmPrincipal::~TfrmPrincipal() {
    // A cell still open hands nothing to views that are going away.
    for (RecordGrid* grade : findChildren<RecordGrid*>()) grade->finishEditing(false);
    Database::setBusyNotice({});
    sistema_.session.onShowTab = nullptr;
    sistema_.session.onShowRecordDialog = nullptr;
    installGuardSession(nullptr);
}

void TfrmPrincipal::FormCreate() {
    Prompter& prompter = sistema_.session.prompter();
    // On invalid settings the instructions are shown and the method returns with criado_ still
    // false.
    if (!ConfiguracaoRegionalValida(prompter)) {
        // Stand-in for the regional-settings panel: how to start with Brazilian settings.
        prompter.information(InstrucoesConfiguracaoRegional(), "Configurações regionais");
        return;
    }
    // A failure to read the file is reported, and configuracao_ stays null; FormDestroy then
    // writes nothing.
    if (!guarded(prompter, [this] { configuracao_ = std::make_unique<IniFile>(ArquivoConfiguracao()); })) return;
    sistema_.session.ExibeMensagem1 = LerExibeMensagem1(*configuracao_);
    DefinePastaDosRelatorios(LerPastaDosRelatorios(*configuracao_));
    // The re-show item is usable only when the stored flag is "N", meaning the notice was turned
    // off earlier.
    acao("mnuReexibir")->setEnabled(sistema_.session.ExibeMensagem1 == "N");
    // Pops the busy cursor that start-up pushed before this window was built; on the failure paths
    // main pops it instead.
    QApplication::restoreOverrideCursor();
    recarregaPaginaInicial();
    criado_ = true;
}

void TfrmPrincipal::recarregaPaginaInicial() {
    QString home = QString::fromStdString(DiretorioSistema()) + "zim.html";
    if (QFile::exists(home)) {
        webPrincipal->clearHistory();
        // Setting an empty source first makes the next call a real change of source, so the page
        // is read from disk again instead of being kept as already shown.
        webPrincipal->setSource(QUrl());
        webPrincipal->setSource(QUrl::fromLocalFile(home));
    } else {
        // A missing home page leaves an empty view.
        webPrincipal->setHtml(QString());  // about:blank
    }
}

bool TfrmPrincipal::FormShow() {
    // Only the first call does the work; later calls return true.
    if (exibido_) return true;
    exibido_ = true;
    area_->setCurrentWidget(pnlPrincipal);
    if (!AtualizaTabelasReferencia(*sistema_.dtm, sistema_.session.prompter())) {
        fecharSemPerguntar_ = true;
        // Deferred by a zero-delay timer so the close comes after the current show handling
        // finishes; the flag makes fecha accept it without the question.
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    // The version labels are filled only after a successful update, from the tables it may have
    // just replaced.
    VersoesTabelas v = LerVersoesTabelas(*sistema_.dtm);
    lblDC_SERV->setText(QString::fromStdString(v.servicos));
    lblDC_MUN->setText(QString::fromStdString(v.municipios));
    return true;
}

void TfrmPrincipal::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    guarded([this] {
        // Marked as centred right away, so later showings such as a restore from minimised keep
        // the user's position.
        if (!centrada_) centraSobre(this, nullptr);  // the first showing, centred on the desktop
        centrada_ = true;
        // Skipped while the data module does not yet exist; the next showing then runs it.
        if (!exibido_ && sistema_.dtm) FormShow();
    });
}

void TfrmPrincipal::closeEvent(QCloseEvent* e) {
    // A failure while closing keeps the program open, so nothing pending is lost.
    if (!guarded([this, e] { fecha(e); })) e->ignore();
}

void TfrmPrincipal::fecha(QCloseEvent* e) {
    // The path taken after a failed reference update: no question, no pending-edit check, no
    // settings written.
    if (fecharSemPerguntar_) {
        e->accept();
        return;
    }
    Prompter& prompter = sistema_.session.prompter();
    if (!prompter.question("Deseja encerrar o sistema", "Atenção")) {
        e->ignore();
        return;
    }
    // Pending edits are checked only while a declarant's tabs are shown; when AlteracoesPendentes
    // reports true, the close is refused and the window stays open.
    if (abasVisiveis() && sistema_.dtm && AlteracoesPendentes(*sistema_.dtm)) {
        e->ignore();
        return;
    }
    // A failure to write the settings is only reported; the close is still accepted.
    FormDestroy();
    e->accept();
}

void TfrmPrincipal::FormDestroy() {
    // Nothing to write when the settings file was never read.
    if (!configuracao_) return;
    guarded(sistema_.session.prompter(), [this] {
        GravarExibeMensagem1(*configuracao_, sistema_.session.ExibeMensagem1);
        GravarPastaDosRelatorios(*configuracao_, PastaDosRelatorios());
        configuracao_->save();
    });
}

void TfrmPrincipal::setJanelas(Janelas* janelas) {
    // janelas must not be null: it is used immediately below.
    janelas_ = janelas;
    // Ticking "do not show again" on the notice makes the menu item that shows it again usable.
    janelas_->frmMensagem1->onNaoExibirMais = [this] { acao("mnuReexibir")->setEnabled(true); };
    montaConteudoAbas();
}

// Each tab holds a slot for the declarant banner above its own content.
void TfrmPrincipal::montaConteudoAbas() {
    // Each tab gets a vertical layout whose first item is an empty slot named after the tab plus
    // "_faixa", e.g. "tabResumo_faixa". moveFaixaDeclarante finds the slot by that name.
    for (QWidget* tab : {tabCadastro, tabDadosFiscais, tabResumo, TabGuimu}) {
        auto* l = new QVBoxLayout(tab);
        l->setContentsMargins(2, 2, 2, 2);
        auto* slot = new QWidget(tab);
        slot->setObjectName(tab->objectName() + "_faixa");
        auto* ls = new QVBoxLayout(slot);
        ls->setContentsMargins(0, 0, 0, 0);
        l->addWidget(slot);
    }
    // The banner keeps its own height; the tabs whose content comes later
    // leave the rest empty below it.
    grbDeclarante->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The stretch keeps the GUIMU slot at the top of its otherwise empty page.
    static_cast<QVBoxLayout*>(TabGuimu->layout())->addStretch(1);
    cadastro = new CadastroDeclarante(sistema_, *janelas_->frmServicos, *janelas_->frmMensagem1, tabCadastro);
    tabCadastro->layout()->addWidget(cadastro);
    dadosFiscais = new DadosFiscais(sistema_, DialogosDaAbaFiscalDe(*janelas_, sistema_), tabDadosFiscais);
    // The fiscal and summary contents get stretch factor 1, so they fill the height below the
    // banner.
    static_cast<QVBoxLayout*>(tabDadosFiscais->layout())->addWidget(dadosFiscais, 1);
    resumo = new TabResumo(sistema_, tabResumo);
    static_cast<QVBoxLayout*>(tabResumo->layout())->addWidget(resumo, 1);
    // The banner stays hidden until a tab routine moves it onto a tab.
    grbDeclarante->hide();

    auto dica = [this](const QString& t) { statusBar()->showMessage(t); };
    cadastro->mostraAbas = [this](bool v) { mostraAbas(v); };
    cadastro->ativaAba = [this] { ativaAbaSemRotina(tabCadastro); };
    cadastro->mostraDica = dica;
    dadosFiscais->mostraDica = dica;
    // The month choice on the fiscal tab reruns the top-level routine for the tab that is current.
    dadosFiscais->ctrTabDeclaracaoChange = [this] { ctrTabDeclaracaoChange(ctrTabDeclaracao->currentIndex()); };
    auto* hints = new DicaNaBarra(dica, this);
    hints->observa(tabCadastro);
    hints->observa(tabDadosFiscais);

    // The open declarant deleted by another program (found when its row is
    // edited or read again): its message has been shown, and the tabs of a
    // declarant that is no more give way to the start panel.
    declaranteAberto_ = sistema_.dtm->tblDeclarante.subscribe([this](Cursor& dec, const CursorNotice&) {
        // A first filter inside the cursor's notice: tabs shown, cursor open, no row and not being
        // edited.
        if (!abasVisiveis() || !dec.active() || !dec.isEmpty() || dec.inEdit()) return;
        // The switch is deferred to the event loop so it does not happen inside the cursor's own
        // notice. The test is repeated because the cursor may have been reopened or put in edit by
        // then.
        QTimer::singleShot(0, this, [this] {
            Cursor& d = sistema_.dtm->tblDeclarante;
            if (abasVisiveis() && d.active() && d.isEmpty() && !d.inEdit()) mostraAbas(false);
        });
    });
    TfrmListaDeclarante* lista = janelas_->frmListaDeclarante;
    lista->escondeAbas = [this] { mostraAbas(false); };
    // The list hands over the services chosen for the declarant it opens.
    lista->aoAbrir = [this](const std::vector<std::string>& servicos) { cadastro->abreDeclarante(servicos); };
    sistema_.session.onShowModelList = [this] {
        janelas_->frmTipos_Docto_Fiscal->exec();
        statusBar()->clearMessage();  // closing the model list clears the status line
    };
    sistema_.session.onShowRecordDialog = [this](const std::string& nome) {
        const Janelas& j = *janelas_;
        // The four record dialogs are passed together with the requested name, so the name decides
        // which one is shown.
        MostraDialogoDeRegistro({j.frmCupomFiscal, j.frmNFExtraviada, j.frmAlvara, j.frmNF_Complemento}, nome);
    };
    // Connected here rather than in criaMenus because cadastro exists only from this point.
    connectGuarded(acao("mnuNovoDeclarante"), &QAction::triggered, this, [this] { cadastro->mnuNovoDeclaranteClick(); });
}

// The generation works on the second data module: the declarant open here
// is closed, as every working window of the menus does.
void TfrmPrincipal::mnuGeraDecClick() {
    // Besides the main module's declarant, the clone's declarant and service tables are closed, so
    // the generation window opens them fresh.
    fechaDeclaranteAberto({&sistema_.dtm->tblDeclarante});
    sistema_.dtmClone->tblDeclaracao_Servico.close();
    sistema_.dtmClone->tblDeclarante.close();
    if (janelas_) janelas_->frmGeracaoDeclaracao->mostra();
}

void TfrmPrincipal::mnuTransmiteDecClick() {
    // With a declarant's tabs shown and edits still pending, the item does nothing.
    if (abasVisiveis() && AlteracoesPendentes(*sistema_.dtm)) return;
    fechaDeclaranteAberto({&sistema_.dtm->tblDeclarante, &sistema_.dtm->tblDeclaracao_Servico});
    if (janelas_) janelas_->frmSeleciona_Arquivos->mostra(TfrmSeleciona_Arquivos::Modo::Transmissao);
}

void TfrmPrincipal::mnuImprimiProtocoloClick() {
    if (abasVisiveis() && AlteracoesPendentes(*sistema_.dtm)) return;
    fechaDeclaranteAberto({&sistema_.dtm->tblDeclarante, &sistema_.dtm->tblDeclaracao_Servico});
    if (janelas_) janelas_->frmSeleciona_Arquivos->mostra(TfrmSeleciona_Arquivos::Modo::Impressao);
}

void TfrmPrincipal::mnuImportaClick(int tipoDeLinha) {
    if (abasVisiveis() && AlteracoesPendentes(*sistema_.dtm)) return;
    fechaDeclaranteAberto({&sistema_.dtm->tblDeclarante, &sistema_.dtm->tblDeclaracao_Servico});
    // The int comes from the import menu loop and is converted back to the row type it was made
    // from.
    if (janelas_) janelas_->frmImportacao->mostra(static_cast<TipoDeLinha>(tipoDeLinha));
}

void TfrmPrincipal::mnuDeclaranteClick() {
    fechaDeclaranteAberto({&sistema_.dtm->tblDeclaracao_Servico, &sistema_.dtm->tblDeclarante});
    if (!janelas_) return;
    janelas_->frmListaDeclarante->mostraPrincipal();
    // Once the list window returns, the register tab's services button is brought up to date.
    if (cadastro) cadastro->atualizaBotaoServicos();
}

// --- layout -----------------------------------------------------------------------

void TfrmPrincipal::criaPainelInicial(QStackedWidget* area) {
    // The panel paints its own white background: the palette sets the colour, and auto-fill makes
    // the panel use it.
    pnlPrincipal = new QWidget(area);
    pnlPrincipal->setObjectName("pnlPrincipal");
    pnlPrincipal->setAutoFillBackground(true);
    QPalette pal = pnlPrincipal->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pnlPrincipal->setPalette(pal);

    auto* img = new QLabel(pnlPrincipal);
    img->setObjectName("imgPrincipal");
    img->setPixmap(startPicture());
    auto* secretaria = label("Secretaria Municipal de Finanças", pnlPrincipal, true);
    auto* prefeitura = label("Prefeitura do Município de Água Roxa", pnlPrincipal, true);
    auto* versoes = label("Versões", pnlPrincipal, true, true, true);
    lblVersao = label("Sistema: 01.60", pnlPrincipal);
    lblVersao->setObjectName("lblVersao");
    lblDC_SERV = new QLabel(pnlPrincipal);
    lblDC_SERV->setObjectName("lblDC_SERV");
    lblDC_MUN = new QLabel(pnlPrincipal);
    lblDC_MUN->setObjectName("lblDC_MUN");

    auto* left = new QVBoxLayout;
    left->addWidget(img);
    left->addSpacing(12);
    left->addWidget(secretaria);
    left->addWidget(prefeitura);
    left->addStretch();
    left->addWidget(versoes);
    left->addWidget(lblVersao);
    auto* serv = new QHBoxLayout;
    serv->addWidget(label("Tabela de Serviços:", pnlPrincipal));
    serv->addWidget(lblDC_SERV, 1);
    left->addLayout(serv);
    auto* mun = new QHBoxLayout;
    mun->addWidget(label("Tabela de Municípios:", pnlPrincipal));
    mun->addWidget(lblDC_MUN, 1);
    left->addLayout(mun);

    webPrincipal = new QTextBrowser(pnlPrincipal);
    webPrincipal->setObjectName("webPrincipal");
    webPrincipal->setFixedWidth(446);
    // The browser never takes keyboard focus, and its links open outside the program instead of
    // replacing the home page.
    webPrincipal->setFocusPolicy(Qt::NoFocus);
    webPrincipal->setOpenExternalLinks(true);

    auto* layout = new QHBoxLayout(pnlPrincipal);
    layout->setContentsMargins(8, 8, 0, 0);
    layout->addLayout(left, 1);
    layout->addWidget(webPrincipal);
    // Added first, so the stack shows the start panel until a declarant is opened.
    area->addWidget(pnlPrincipal);
}

void TfrmPrincipal::criaAbas(QStackedWidget* area) {
    // The tab pages carry object names because mostraAba and the banner slots look them up by
    // name.
    ctrTabDeclaracao = new QTabWidget(area);
    ctrTabDeclaracao->setObjectName("ctrTabDeclaracao");
    auto page = [this](const char* name, const char* caption) {
        auto* w = new QWidget(ctrTabDeclaracao);
        w->setObjectName(name);
        ctrTabDeclaracao->addTab(w, u(caption));
        return w;
    };
    tabCadastro = page("tabCadastro", "Informações Cadastrais");
    tabDadosFiscais = page("tabDadosFiscais", "Dados Fiscais");
    tabResumo = page("tabResumo", "Resumo");
    TabGuimu = page("TabGuimu", "GUIMU");
    // The payment-slip tab is built but neither shown nor enabled in this version.
    int guimu = ctrTabDeclaracao->indexOf(TabGuimu);
    ctrTabDeclaracao->setTabVisible(guimu, false);
    ctrTabDeclaracao->setTabEnabled(guimu, false);

    // Created under the tab widget; adding it to a slot's layout later moves it to that slot's
    // parent.
    grbDeclarante = new QGroupBox(u("Declarante"), ctrTabDeclaracao);
    grbDeclarante->setObjectName("grbDeclarante");
    edtDeclarante = new QLineEdit(grbDeclarante);
    edtDeclarante->setObjectName("edtDeclarante");
    edtDeclarante->setReadOnly(true);
    QFont f = edtDeclarante->font();
    f.setBold(true);
    edtDeclarante->setFont(f);
    auto* faixa = new QVBoxLayout(grbDeclarante);
    faixa->setContentsMargins(6, 0, 6, 2);
    faixa->addWidget(edtDeclarante);

    // Every user change of tab runs the routine; ativaAbaSemRotina and mostraAba block this signal
    // to avoid it.
    connectGuarded(ctrTabDeclaracao, &QTabWidget::currentChanged, this, &TfrmPrincipal::ctrTabDeclaracaoChange);
    area->addWidget(ctrTabDeclaracao);
}

void TfrmPrincipal::mostraAbas(bool visivel) { area_->setCurrentWidget(visivel ? ctrTabDeclaracao : pnlPrincipal); }

// The stack has two pages, so anything other than the tab widget means the start panel is shown.
bool TfrmPrincipal::abasVisiveis() const { return area_->currentWidget() == ctrTabDeclaracao; }

void TfrmPrincipal::ativaAbaSemRotina(QWidget* tab) {
    // The blocker stops currentChanged until the end of the scope, so the tab routine does not
    // run.
    QSignalBlocker block(ctrTabDeclaracao);
    ctrTabDeclaracao->setCurrentWidget(tab);
}

void TfrmPrincipal::ctrTabDeclaracaoChange(int) {
    // Does nothing without a data module or while the start panel is shown.
    if (!sistema_.dtm || !abasVisiveis()) return;
    Tdtm& dtm = *sistema_.dtm;
    // The guard stores what it can and reports the rest; its answer is not
    // used, but it may bring another tab forward.
    AlteracoesPendentes(dtm);
    for (Cursor* v : {&dtm.tblDeclaracao_Servico, &dtm.tblDado_Fiscal, &dtm.tblNF_emitida, &dtm.tblIngressoChancelado,
                      &dtm.tblIngressoConsumido, &dtm.tblDocumento_recebido})
        v->close();
    // The six detail cursors are closed and two filters cleared, so each tab reopens what it needs
    // for the open declarant.
    dtm.tblNF_emitida.clearFilter();
    dtm.tblDocumento_recebido.clearFilter();
    Cursor& dec = dtm.tblDeclarante;
    // The banner text is only updated when the declarant cursor holds a row; otherwise it keeps
    // its old text.
    if (dec.active() && !dec.isEmpty())
        edtDeclarante->setText(qs(TextoFaixaDeclarante(dec.asString("NM_RZSOC_DEC"), dec.asString("TP_DEC"),
                                                       dec.asString("CD_CNPJ_CPF_DEC"), dec.asString("CD_CCM_DEC"))));
    QWidget* atual = ctrTabDeclaracao->currentWidget();
    // The register tab gets no banner; on the other three tabs the banner moves to the active one
    // before its content is entered.
    if (atual == tabDadosFiscais || atual == tabResumo || atual == TabGuimu) moveFaixaDeclarante(atual);
    if (atual == tabDadosFiscais && dadosFiscais) dadosFiscais->entraNaAba();
    if (atual == tabResumo && resumo) resumo->entraNaAba();
}

// There is one banner: it goes onto the tab that becomes active.
void TfrmPrincipal::moveFaixaDeclarante(QWidget* tab) {
    // A widget has one parent, so adding the banner to this slot takes it out of the slot it was
    // in.
    if (QWidget* slot = tab->findChild<QWidget*>(tab->objectName() + "_faixa")) {
        slot->layout()->addWidget(grbDeclarante);
        grbDeclarante->show();
    }
}

void TfrmPrincipal::mostraAba(const std::string& tab, const std::string&) {
    // A name that matches no child of the tab widget leaves the current tab as it is.
    if (QWidget* w = ctrTabDeclaracao->findChild<QWidget*>(QString::fromStdString(tab))) {
        QSignalBlocker block(ctrTabDeclaracao);
        ctrTabDeclaracao->setCurrentWidget(w);
    }
}

// --- menus ------------------------------------------------------------------------

QAction* TfrmPrincipal::item(QMenu* menu, const char* objectName, const char* text, bool needsDeclarants) {
    // Registered by object name in acoes_, so a repeated name replaces the earlier entry. Items
    // that need declarants are also kept for habilitaItensPorDeclarantes.
    QAction* a = menu->addAction(u(text));
    a->setObjectName(objectName);
    acoes_[objectName] = a;
    if (needsDeclarants) itensComDeclarantes_.push_back(a);
    return a;
}

QAction* TfrmPrincipal::acao(const QString& objectName) const {
    // Returns null for a name not registered; callers such as FormCreate and setJanelas call it
    // for names created in criaMenus.
    auto it = acoes_.find(objectName);
    return it == acoes_.end() ? nullptr : it->second;
}

QMenu* TfrmPrincipal::menu(const QString& objectName) const {
    auto it = menus_.find(objectName);
    return it == menus_.end() ? nullptr : it->second;
}

void TfrmPrincipal::habilitaItensPorDeclarantes() {
    if (!sistema_.dtm) return;
    Cursor& declarante = sistema_.dtm->tblDeclarante;
    // Opens the declarant cursor each time a menu that follows declarants is about to show. The
    // items are enabled only when at least one declarant row exists.
    declarante.open();
    bool has = !declarante.isEmpty();
    for (QAction* a : itensComDeclarantes_) a->setEnabled(has);
}

void TfrmPrincipal::fechaDeclaranteAberto(std::initializer_list<Cursor*> cursores) {
    // The start panel comes back first, and then the given cursors are closed in the order passed.
    mostraAbas(false);
    for (Cursor* c : cursores) c->close();
}

void TfrmPrincipal::criaMenus() {
    // Every menu except Ajuda updates its declarant-dependent items just before it opens.
    auto addMenu = [this](const char* name, const char* title, bool followsDeclarants) {
        QMenu* m = menuBar()->addMenu(u(title));
        m->setObjectName(name);
        menus_[name] = m;
        if (followsDeclarants) connectGuarded(m, &QMenu::aboutToShow, this, &TfrmPrincipal::habilitaItensPorDeclarantes);
        return m;
    };
    QMenu* arquivo = addMenu("mnuArquivo", "&Arquivo", true);
    // Its handler is connected in montaConteudoAbas, once the register tab's content exists.
    item(arquivo, "mnuNovoDeclarante", "&Novo declarante", false);
    connectGuarded(item(arquivo, "mnuDeclarante", "A&brir declarante cadastrado", true), &QAction::triggered, this,
            &TfrmPrincipal::mnuDeclaranteClick);
    QMenu* config = arquivo->addMenu(u("&Configurações"));
    config->setObjectName("mnuConfiguracoes");
    connectGuarded(item(config, "ConfigurarImpressora1", "Configurar &Impressora", false), &QAction::triggered, this, [this] {
        // The dialog edits the window's own QPrinter, so the page set-up lasts for the session.
        QPageSetupDialog dialog(&impressora, this);
        dialog.exec();
    });
    QAction* reexibir = item(config, "mnuReexibir", "&Reexibir mensagens de aviso", false);
    // Starts disabled. It becomes usable when FormCreate reads "N", or when the notice's "do not
    // show again" is ticked; using it sets "S", which FormDestroy writes at the end.
    reexibir->setEnabled(false);
    connectGuarded(reexibir, &QAction::triggered, this, [this, reexibir] {
        sistema_.session.ExibeMensagem1 = "S";
        reexibir->setEnabled(false);
    });
    arquivo->addSeparator();
    // Goes through closeEvent, so the question and the pending-edit check still apply.
    connectGuarded(item(arquivo, "mnuSair", "&Sair", false), &QAction::triggered, this, &QWidget::close);

    // The working windows of these items come in later versions; until then
    // each item says so and leaves the open declarant as it is.
    auto proximaVersao = [this](QAction* a) {
        connectGuarded(a, &QAction::triggered, this,
                       [this] { sistema_.session.prompter().information(DisponivelEmProximaVersao); });
    };
    QMenu* declaracao = addMenu("mnuDeclaracao", "&Declaração", true);
    connectGuarded(item(declaracao, "mnuGeraDec", "&Gerar declaração para transmissão", true), &QAction::triggered,
                   this, &TfrmPrincipal::mnuGeraDecClick);
    connectGuarded(item(declaracao, "mnuTransmiteDec", "&Transmitir declaração", true), &QAction::triggered, this,
                   &TfrmPrincipal::mnuTransmiteDecClick);
    connectGuarded(item(declaracao, "mnuImprimiProtocolo", "&Imprimir protocolo de transmissão", true),
                   &QAction::triggered, this, &TfrmPrincipal::mnuImprimiProtocoloClick);

    QMenu* importacao = addMenu("mnuImportacao", "&Importação", true);
    // Each item captures its row type by value and passes it as an int to mnuImportaClick.
    for (auto [name, text, tipo] :
         {std::tuple{"mnuImportaNFE", "Importar &notas fiscais emitidas", TipoDeLinha::NotaEmitida},
          std::tuple{"mnuImportaIngresso", "Importar &bilhetes de diversão pública", TipoDeLinha::Bilhete},
          std::tuple{"mnuImportaDocto", "Importar &documentos relativos a Serviços Tomados",
                     TipoDeLinha::DocumentoRecebido},
          std::tuple{"mnuImportadeducao", "Importar de&duções", TipoDeLinha::Deducao}})
        connectGuarded(item(importacao, name, text, true), &QAction::triggered, this,
                       [this, tipo] { mnuImportaClick(int(tipo)); });
    // Does not depend on declarants, so it stays enabled even when there are none.
    proximaVersao(item(importacao, "mnuCarregarDeclaracao", "Importar de&claração gerada", false));

    QMenu* exportacao = addMenu("mnuExportacao", "&Exportação", true);
    for (auto [name, text] : {std::pair{"mnuExportaNFE", "Exportar &notas fiscais emitidas"},
                              std::pair{"mnuExportaING", "Exportar &bilhetes de diversão pública"},
                              std::pair{"mnuExportaDOC", "Exportar &documentos relativos a Serviços Tomados"},
                              std::pair{"mnuExportaDED", "Exportar de&duções"}})
        proximaVersao(item(exportacao, name, text, true));

    QMenu* relatorios = addMenu("mnuRelatorios", "&Relatórios", true);
    for (auto [name, text] : {std::pair{"mnuImprimeNFE", "Relatório de &notas fiscais emitidas"},
                              std::pair{"mnuImprimeBilhetes", "Relatório de &bilhetes de diversão pública"},
                              std::pair{"mnuImprimeDocto", "Relatório de &documentos relativos a Serviços Tomados"}})
        proximaVersao(item(relatorios, name, text, true));

    QMenu* ajuda = addMenu("mnuAjuda", "A&juda", false);
    connectGuarded(item(ajuda, "mnuAjuda1", "A&juda", false), &QAction::triggered, this,
                   [] { AbreAjuda(ArquivoAjuda(), 1022); });
    connectGuarded(item(ajuda, "mnuSobre", "&Sobre o ZIM", false), &QAction::triggered, this, [this] {
        // Shown modally, and only once the other windows have been set.
        if (janelas_) janelas_->frmSobre->exec();
    });
}

}  // namespace zim
