// The main window frame driven offscreen: creation, first showing, menus,
// notices and the close query.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QtTest>

#include "base/globals.h"
#include "app/settings.h"
#include "app/startup.h"
#include "support/fixture.h"
#include "support/ui_shell.h"
#include "ui/main_window.h"
#include "declarants/ui/registration_tab.h"
#include "ui/notice_windows.h"
#include "ui/windows.h"

using namespace zim;

namespace {

using test::Shell;

std::string offeredVersion(test::ZimWorld& w, const char* table, const char* key, const char* field) {
    return w.dtm->DBZIM.scalar(std::string("SELECT ") + field + " FROM " + table + " WHERE " + key + " = '0'").asString();
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
    test::TempDir programDir;

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(help);
        qputenv("ZIM_DIR", QByteArray::fromStdString(programDir.str()));
        QCOMPARE(QString::fromStdString(DiretorioSistema()), QString::fromStdString(programDir.str() + "/"));
    }

    void firstShowingUpdatesReferenceAndShowsVersions() {
        Shell s;
        QVERIFY(s.principal->criado());
        QCOMPARE(s.principal->windowTitle(), QString::fromUtf8("ZIM - Sistema de Informação Mensal Zonal"));
        QVERIFY(s.principal->FormShow());
        std::string services = offeredVersion(s.world, "servico_1", "NR_SERV", "DC_SERV");
        std::string places = offeredVersion(s.world, "estado_municipio", "SG_ESTADO", "NM_MUNICIPIO");
        QVERIFY(!services.empty());
        QCOMPARE(s.principal->lblDC_SERV->text().toStdString(), services);
        QCOMPARE(s.principal->lblDC_MUN->text().toStdString(), places);
        QCOMPARE(s.principal->lblVersao->text(), QString("Sistema: 01.60"));
        QCOMPARE(s.world.count("servico"), s.world.count("servico_1"));
        QVERIFY(s.prompter().entries().empty());
    }

    void tabAreaStartsHiddenWithGuimuTabHiddenAndDisabled() {
        Shell s;
        s.principal->show();
        QVERIFY(!s.principal->abasVisiveis());
        QTabWidget* tabs = s.principal->ctrTabDeclaracao;
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
        QCOMPARE(captions, (QStringList{QString::fromUtf8("Informações Cadastrais"), "Dados Fiscais", "Resumo", "GUIMU"}));
        int guimu = tabs->indexOf(s.principal->TabGuimu);
        QVERIFY(!tabs->isTabVisible(guimu));
        QVERIFY(!tabs->isTabEnabled(guimu));
        s.principal->hide();
    }

    void failedUpdateClosesWithoutAsking() {
        Shell s;
        s.world.dtm->DBZIM.exec("DROP TABLE servico_detalhe_1");
        QVERIFY(!s.principal->FormShow());
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{"Sistema ZIM não foi atualizado corretamente!"});
    }

    void menuItemsFollowWhetherDeclarantsExist() {
        Shell s;
        QMenu* arquivo = s.principal->menu("mnuArquivo");
        QMenu* relatorios = s.principal->menu("mnuRelatorios");
        emit arquivo->aboutToShow();
        QVERIFY(!s.principal->acao("mnuDeclarante")->isEnabled());
        QVERIFY(s.principal->acao("mnuNovoDeclarante")->isEnabled());
        QVERIFY(s.principal->acao("mnuCarregarDeclaracao")->isEnabled());

        s.world.addDeclarant("11222333000181", "12345679");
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
        s.principal->mostraAbas(true);
        for (const char* nome : {"mnuTransmiteDec", "mnuImprimiProtocolo", "mnuImportaNFE",
                                 "mnuImportaIngresso", "mnuImportaDocto", "mnuImportadeducao", "mnuCarregarDeclaracao",
                                 "mnuExportaNFE", "mnuExportaING", "mnuExportaDOC", "mnuExportaDED", "mnuImprimeNFE",
                                 "mnuImprimeBilhetes", "mnuImprimeDocto"}) {
            s.prompter().clear();
            s.principal->acao(nome)->trigger();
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
        s.janelas.frmMensagem1->chkMSG()->setChecked(true);
        QCOMPARE(s.sistema.session.ExibeMensagem1, std::string("N"));
        QVERIFY(reexibir->isEnabled());
        reexibir->trigger();
        QCOMPARE(s.sistema.session.ExibeMensagem1, std::string("S"));
        QVERIFY(!reexibir->isEnabled());
    }

    void closeQueryNoKeepsRunningWithoutTheGuard() {
        Shell s;
        s.principal->show();
        s.principal->mostraAbas(true);
        s.sistema.dtm->tblDeclarante.open();
        s.sistema.dtm->tblDeclarante.insert();  // a pending registration edit
        s.prompter().answer(false);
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
        s.world.dtm->DBZIM.run("DELETE FROM declarante");
        s.prompter().clear();
        QLineEdit* nome = s.principal->cadastro->edits.at("NM_RZSOC_DEC");
        nome->setFocus();
        QTest::keyClick(nome, Qt::Key_X);
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{"Este registro foi excluído por outro programa."});
        QTRY_VERIFY(!s.principal->abasVisiveis());
        QCOMPARE(s.world.count("declarante"), 0LL);
    }

    void closingWritesTheNoticePreference() {
        {
            Shell s;
            s.principal->show();
            s.sistema.session.ExibeMensagem1 = "N";
            s.prompter().answer(true);
            QVERIFY(s.principal->close());
        }
        IniFile ini(ArquivoConfiguracao());
        QCOMPARE(LerExibeMensagem1(ini), std::string("N"));
        Shell again;
        QVERIFY(again.principal->acao("mnuReexibir")->isEnabled());
    }

    void wrongRegionalSettingsEndTheProgram() {
        QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "en_US.UTF-8");
        Shell s;
        qputenv("LC_ALL", saved);
        QVERIFY(!s.principal->criado());
        QCOMPARE(s.prompter().entries().size(), size_t(2));
        QCOMPARE(s.prompter().entries()[0].kind, std::string("message"));
        QVERIFY(s.prompter().entries()[0].text.find("Data: M/d/yyyy\rSeparador de milhar: ,\rSeparador de decimal: .") !=
                std::string::npos);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
