// The main window frame driven offscreen: creation, first showing, menus,
// notices and the close query.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

#include "base/globals.h"
#include "app/settings.h"
#include "app/startup.h"
#include "declarants/ui/declarant_list_dialog.h"
#include "declarants/ui/fiscal_tab.h"
#include "declarants/ui/registration_tab.h"
#include "reports/ui/report_preview.h"
#include "reports/ui/summary_tab.h"
#include "support/fixture.h"
#include "support/ui_shell.h"
#include "shell/main_window.h"
#include "widgets/notice_windows.h"
#include "shell/windows.h"
#include "declarants/ui/deletion_progress.h"
#include "declarants/ui/month_dialogs.h"
#include "declarants/ui/services_dialog.h"
#include "declaration/ui/analysis_window.h"
#include "records/ui/complement_dialogs.h"
#include "records/ui/regime_dialog.h"
#include "records/ui/ticket_exemption_dialog.h"

using namespace zim;

namespace {

using test::Shell;

// Builds e.g. "SELECT DC_SERV FROM servico_1 WHERE NR_SERV = '0'", reading the row keyed '0' whose
// text the main window's labels show.
std::string offeredVersion(test::ZimWorld& w, const char* table, const char* key, const char* field) {
    return w.dtm->DBZIM.scalar(std::string("SELECT ") + field + " FROM " + table + " WHERE " + key + " = '0'").asString();
}

// The help viewer's page, which it forgets when asked to.
QTextBrowser* ajuda() {
    // Takes the first widget with this object name among all the application's widgets; null while
    // no help viewer has been created.
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "browserAjuda") return static_cast<QTextBrowser*>(w);
    return nullptr;
}

QString paginaDeAjuda() {
    QTextBrowser* b = ajuda();
    // An empty string stands for "no viewer", so a comparison with a topic URL fails instead of
    // crashing.
    return b ? b->source().toString() : QString();
}

void esqueceAjuda() {
    // Clearing the source makes the next check fail unless a new help request sets a page again.
    if (QTextBrowser* b = ajuda()) b->setSource(QUrl());
}

// topico(1022) gives "qrc:/Ajuda/1022.html".
QString topico(int n) { return QStringLiteral("qrc:/Ajuda/%1.html").arg(n); }

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
    test::TempDir programDir;

private slots:
    // ZIM_DIR is set before any Shell exists, so the program directory and its configuration file
    // are the temporary directory, returned with a trailing slash.
    void initTestCase() {
        Q_INIT_RESOURCE(help);
        qputenv("ZIM_DIR", QByteArray::fromStdString(programDir.str()));
        QCOMPARE(QString::fromStdString(DiretorioSistema()), QString::fromStdString(programDir.str() + "/"));
    }

    void firstShowingUpdatesReferenceAndShowsVersions() {
        Shell s;
        QVERIFY(s.principal->criado());
        QCOMPARE(s.principal->windowTitle(), QString::fromUtf8("ZIM - Sistema de Informação Mensal Zonal"));
        // FormShow returns true when the reference update at first showing succeeds.
        QVERIFY(s.principal->FormShow());
        std::string services = offeredVersion(s.world, "servico_1", "NR_SERV", "DC_SERV");
        std::string places = offeredVersion(s.world, "estado_municipio", "SG_ESTADO", "NM_MUNICIPIO");
        QVERIFY(!services.empty());
        QCOMPARE(s.principal->lblDC_SERV->text().toStdString(), services);
        QCOMPARE(s.principal->lblDC_MUN->text().toStdString(), places);
        QCOMPARE(s.principal->lblVersao->text(), QString("Sistema: 01.60"));
        // The update copies the offered services, so both tables hold the same number of rows.
        QCOMPARE(s.world.count("servico"), s.world.count("servico_1"));
        QVERIFY(s.prompter().entries().empty());
    }

    void tabAreaStartsHiddenWithGuimuTabHiddenAndDisabled() {
        Shell s;
        s.principal->show();
        // The declaration tabs stay hidden until a declarant is opened.
        QVERIFY(!s.principal->abasVisiveis());
        QTabWidget* tabs = s.principal->ctrTabDeclaracao;
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
        QCOMPARE(captions, (QStringList{QString::fromUtf8("Informações Cadastrais"), "Dados Fiscais", "Resumo", "GUIMU"}));
        int guimu = tabs->indexOf(s.principal->TabGuimu);
        // The GUIMU tab is present but neither shown nor selectable.
        QVERIFY(!tabs->isTabVisible(guimu));
        QVERIFY(!tabs->isTabEnabled(guimu));
        s.principal->hide();
    }

    void failedUpdateClosesWithoutAsking() {
        Shell s;
        // Dropping a table the update needs makes FormShow fail; the only message is the update
        // failure, with no close question.
        s.world.dtm->DBZIM.exec("DROP TABLE servico_detalhe_1");
        QVERIFY(!s.principal->FormShow());
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{"Sistema ZIM não foi atualizado corretamente!"});
    }

    void menuItemsFollowWhetherDeclarantsExist() {
        Shell s;
        QMenu* arquivo = s.principal->menu("mnuArquivo");
        QMenu* relatorios = s.principal->menu("mnuRelatorios");
        // Enablement is recomputed when a menu is about to show, so the signal is emitted directly
        // rather than opening the menu.
        emit arquivo->aboutToShow();
        QVERIFY(!s.principal->acao("mnuDeclarante")->isEnabled());
        QVERIFY(s.principal->acao("mnuNovoDeclarante")->isEnabled());
        QVERIFY(s.principal->acao("mnuCarregarDeclaracao")->isEnabled());

        s.world.addDeclarant("11222333000181", "12345679");
        // The row is added straight to the database and the declarant table is closed before the
        // Relatórios menu recomputes its items.
        s.sistema.dtm->tblDeclarante.close();
        emit relatorios->aboutToShow();
        QVERIFY(s.principal->acao("mnuDeclarante")->isEnabled());
        QVERIFY(s.principal->acao("mnuImprimeNFE")->isEnabled());
        QVERIFY(s.principal->acao("mnuGeraDec")->isEnabled());
    }

    // Until their working windows exist, these items say so in one line and
    // leave the open declarant as it is.
    void unbuiltItemsSaySoAndChangeNothing() {
        Shell s;
        s.world.addDeclarant("11222333000181", "12345679");
        s.sistema.dtm->tblDeclarante.open();
        // Tabs shown and table active before each item, so the checks below show that neither
        // changes.
        s.principal->mostraAbas(true);
        for (const char* nome : {"mnuCarregarDeclaracao",
                                 "mnuExportaNFE", "mnuExportaING", "mnuExportaDOC", "mnuExportaDED", "mnuImprimeNFE",
                                 "mnuImprimeBilhetes", "mnuImprimeDocto"}) {
            s.prompter().clear();
            s.principal->acao(nome)->trigger();
            // Exactly one entry per item: an information notice with an empty caption.
            QCOMPARE(s.prompter().entries(), (std::vector<zim::RecordingPrompter::Entry>{
                                                 {"information", "Disponível em uma próxima versão", ""}}));
            QVERIFY2(s.principal->abasVisiveis(), nome);
            QVERIFY2(s.sistema.dtm->tblDeclarante.active(), nome);
        }
    }

    void noticeOptOutEnablesReexibirAndReexibirTurnsItBackOn() {
        Shell s;
        QAction* reexibir = s.principal->acao("mnuReexibir");
        QVERIFY(!reexibir->isEnabled());
        // Ticking the notice's opt-out box sets the session flag to "N" and enables Reexibir at
        // once.
        s.janelas.frmMensagem1->chkMSG()->setChecked(true);
        QCOMPARE(s.sistema.session.ExibeMensagem1, std::string("N"));
        QVERIFY(reexibir->isEnabled());
        // Reexibir turns the notice back on and disables itself.
        reexibir->trigger();
        QCOMPARE(s.sistema.session.ExibeMensagem1, std::string("S"));
        QVERIFY(!reexibir->isEnabled());
    }

    void closeQueryNoKeepsRunningWithoutTheGuard() {
        Shell s;
        s.principal->show();
        s.principal->mostraAbas(true);
        s.sistema.dtm->tblDeclarante.open();
        // The pending insert leaves registration data unconfirmed.
        s.sistema.dtm->tblDeclarante.insert();  // a pending registration edit
        s.prompter().answer(false);
        // Answering no to the close question keeps the window open; only that question is asked.
        QVERIFY(!s.principal->close());
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{"Deseja encerrar o sistema"});
        QCOMPARE(s.prompter().entries()[0].caption, std::string("Atenção"));
    }

    void closeQueryYesIsRefusedByAPendingRegistration() {
        Shell s;
        s.principal->show();
        s.principal->mostraAbas(true);
        s.sistema.dtm->tblDeclarante.open();
        s.sistema.dtm->tblDeclarante.insert();
        // Answering yes still fails: the pending insert refuses the close, explains why and brings
        // the registration tab forward.
        s.prompter().answer(true);
        QVERIFY(!s.principal->close());
        QCOMPARE(s.prompter().last(),
                 std::string("Dados Cadastrais foram inseridos ou modificados.\rConfirme ou cancele as alterações."));
        QCOMPARE(s.principal->ctrTabDeclaracao->currentWidget(), s.principal->tabCadastro);
    }

    // The open declarant deleted by another program: the first change typed
    // on its register tab says so, and the tabs give way to the start panel.
    void anOpenDeclarantDeletedElsewhereClosesItsTabs() {
        Shell s;
        s.principal->show();
        s.world.addDeclarant("11222333000181", "12345679", "1", "EMPRESA ALFA LTDA");
        test::abreDeclaranteDaLista(s);
        QVERIFY(s.principal->abasVisiveis());
        // The row is removed behind the window's back, leaving its tabs open on a declarant that
        // no longer exists.
        s.world.dtm->DBZIM.run("DELETE FROM declarante");
        s.prompter().clear();
        QLineEdit* nome = s.principal->cadastro->edits.at("NM_RZSOC_DEC");
        nome->setFocus();
        QTest::keyClick(nome, Qt::Key_X);
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{"Este registro foi excluído por outro programa."});
        // The tabs close through the event loop, so the check retries until they are hidden.
        QTRY_VERIFY(!s.principal->abasVisiveis());
        // The keystroke did not write the deleted declarant back.
        QCOMPARE(s.world.count("declarante"), 0LL);
    }

    void closingWritesTheNoticePreferenceAndTheReportsFolder() {
        {
            Shell s;
            s.principal->show();
            s.sistema.session.ExibeMensagem1 = "N";
            DefinePastaDosRelatorios(programDir.str());  // where a report was last saved
            s.prompter().answer(true);
            QVERIFY(s.principal->close());
        }
        IniFile ini(ArquivoConfiguracao());
        QCOMPARE(LerExibeMensagem1(ini), std::string("N"));
        // Cleared, so the value checked at the end can only come back from the configuration read
        // when the second Shell starts.
        DefinePastaDosRelatorios("");
        Shell again;
        // The saved "N" preference leaves Reexibir enabled from the start.
        QVERIFY(again.principal->acao("mnuReexibir")->isEnabled());
        QCOMPARE(PastaDosRelatorios(), programDir.str());
    }

    // F1 opens the help of the screen that has the focus, the innermost
    // first: the sub-tab inside "Dados Fiscais", a dialog over the window;
    // each document sub-tab has its own help button with the same topic.
    void f1OpensTheHelpOfTheFocusedScreen() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.world.addDeclarant("11222333000181", "12345679", "1", "EMPRESA ALFA LTDA");
        s.world.addMonth("11222333000181", "12345679", "06/2006");
        s.world.addDeclaredService("11222333000181", "12345679", "06/2006", "N", "17141");
        s.world.addDeclaredService("11222333000181", "12345679", "06/2006", "D", "0");
        s.principal->show();
        // Clears the viewer, presses F1 on the given widget and returns the page then shown, or
        // empty if none was opened.
        auto f1 = [](QWidget* foco) {
            esqueceAjuda();
            QTest::keyClick(foco, Qt::Key_F1);
            return paginaDeAjuda();
        };
        // With no declarant open, F1 gives the start panel's topic.
        QCOMPARE(f1(s.principal.get()), topico(1022));  // the start panel

        DadosFiscais& f = test::abreMesDoDeclarante(s);
        struct Caso {
            QWidget* aba;  // the sub-tab to bring forward, or none
            QWidget* foco;
            QPushButton* ajuda;
            int topico;
        };
        const Caso casos[] = {{nullptr, f.cboMesIncidencia, f.btnAjudaDadosFiscais, 1001},
                              {f.nf.aba, f.nf.grades[0], f.nf.btnAjuda, 1015},
                              {f.ing.aba, f.ing.btnDeclararServico, f.ing.btnAjuda, 1000},
                              {f.doc.aba, f.doc.grades[0], f.doc.btnAjuda, 1004}};
        for (const Caso& c : casos) {
            // The first case brings no sub-tab forward and tests the fiscal tab's own month box
            // and help button.
            if (c.aba) f.ctrTabDocumentoFiscal->setCurrentWidget(c.aba);
            QCOMPARE(f1(c.foco), topico(c.topico));
            // Cleared between F1 and the button, so the button must open the page on its own.
            esqueceAjuda();
            // The button is visible only while its sub-tab is current.
            QVERIFY(c.ajuda->isVisible());
            c.ajuda->click();
            QCOMPARE(paginaDeAjuda(), topico(c.topico));
        }
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabResumo);
        QCOMPARE(f1(s.principal->resumo->cboMesIncidencia_res), topico(1021));
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabCadastro);
        QCOMPARE(f1(s.principal->cadastro->btnAjudaCadastro), topico(1006));

        // A dialog over the window: its own topic, not the tab's behind it.
        QString naLista;
        // The declarant list opens modally inside the trigger below; this runs in its loop,
        // presses F1 there and closes the list so the trigger returns.
        QTimer::singleShot(0, [&] {
            TfrmListaDeclarante* lista = s.janelas.frmListaDeclarante;
            naLista = f1(lista->grdDeclarante);
            lista->btnFecharJanela->click();
        });
        s.principal->acao("mnuDeclarante")->trigger();
        QCOMPARE(naLista, topico(1010));
        s.principal->hide();
    }

    // The windows without border icons have a title and nothing else: no
    // system menu, minimise, maximise or close button.
    void windowsWithoutBorderIconsHaveNone() {
        Shell s;
        const Janelas& j = s.janelas;
        const std::pair<const char*, QWidget*> janelas[] = {
            {"Mensagem1", j.frmMensagem1}, {"Mensagem2", j.frmMensagem2},
            {"Mensagem3", j.frmMensagem3}, {"Servicos", j.frmServicos},
            {"ListaDeclarante", j.frmListaDeclarante}, {"DeclararIncidencia", j.frmDeclararIncidencia},
            {"DeclararServicos", j.frmDeclararServicos}, {"Exclusao", j.frmExclusao},
            {"AnaliseDeclaracao", j.frmAnaliseDeclaracao}, {"Regime", j.frmRegime},
            {"IsenBilhetes", j.frmIsenBilhetes}, {"CupomFiscal", j.frmCupomFiscal},
            {"NFExtraviada", j.frmNFExtraviada}, {"Alvara", j.frmAlvara},
            {"NF_Complemento", j.frmNF_Complemento}};
        // The four border icons, none of which these windows may carry.
        const Qt::WindowFlags icones = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
        for (auto [nome, janela] : janelas) {
            QVERIFY2(janela->windowFlags() & Qt::WindowTitleHint, nome);
            QVERIFY2(!(janela->windowFlags() & icones), nome);
        }
    }

    void wrongRegionalSettingsEndTheProgram() {
        // The locale is changed only while the Shell is built, then restored so the later tests
        // run under the saved setting.
        QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "en_US.UTF-8");
        Shell s;
        qputenv("LC_ALL", saved);
        // Under unexpected regional settings the window reports it was not created.
        QVERIFY(!s.principal->criado());
        // Two entries; the first is a message listing the found settings, each on its own
        // "\r"-separated line.
        QCOMPARE(s.prompter().entries().size(), size_t(2));
        QCOMPARE(s.prompter().entries()[0].kind, std::string("message"));
        QVERIFY(s.prompter().entries()[0].text.find("Data: M/d/yyyy\rSeparador de milhar: ,\rSeparador de decimal: .") !=
                std::string::npos);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
