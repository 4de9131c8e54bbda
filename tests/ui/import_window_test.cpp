// "Importar notas fiscais emitidas" from the menu: the file through the
// window's file choice, the CCM window for a CNPJ two declarants share,
// the report as it grows, and the invoices stored.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QtTest>

#include "interchange/ui/import_window.h"
#include "support/text_lines.h"
#include "support/ui_shell.h"

using namespace zim;

class ImportWindowTest : public QObject {
    Q_OBJECT
private slots:
    void importsTheChosenFileAskingForTheCcm() {
        test::Shell s;
        QVERIFY(s.world.updateReference());
        // Two declarants sharing this CNPJ with different CCMs, "12345679" and "0", are what make
        // the import ask which CCM to use.
        s.world.addDeclarant("11222333000181", "12345679");
        s.world.addDeclarant("11222333000181", "0");
        const std::string arquivo = s.world.dir.str() + "/notas.txt";
        test::GravaLinhas(arquivo, {test::LinhaDe(kLinhaNotaEmitida, test::NotaBoa(1), true),
                                    test::LinhaDe(kLinhaNotaEmitida, test::NotaBoa(2), true)});
        // Queues the answer the window's file choice will receive, in place of a dialog.
        s.prompter().answerFilesToOpen(std::vector<std::string>{arquivo});
        TfrmImportacao* janela = s.janelas.frmImportacao;
        bool visto = false;
        // The lambda runs once the window's own event loop is running inside the trigger below, so
        // visto is already set when trigger returns.
        QTimer::singleShot(0, [&] {
            // The destructor clicks Cancel even when a failed QCOMPARE returns early from the
            // lambda, so the window always closes and the trigger always returns.
            struct AoSair {
                TfrmImportacao* j;
                ~AoSair() { j->btnCancelaImportacao->click(); }
            } aoSair{janela};
            QCOMPARE(janela->windowTitle(), QString::fromUtf8("Importação de Notas Fiscais Emitidas"));
            // The import handles events while it reads: wait for the CCM window to open.
            auto* espera = new QTimer(janela);
            espera->start(10);
            QObject::connect(espera, &QTimer::timeout, [&, espera] {
                auto* ccm = janela->frmSelecionaCcmImportacao;
                if (!ccm->isVisible()) return;
                // Stopped at once so a later tick cannot click Import a second time.
                espera->stop();
                QCOMPARE(ccm->windowTitle(), QString("CCM diferente"));
                // One entry per declarant sharing the CNPJ; index 0, "SEM CCM", is the choice that
                // stores the invoices under CCM '0'.
                QCOMPARE(ccm->cboCCMImportacao->count(), 2);
                QCOMPARE(ccm->cboCCMImportacao->itemText(0), QString("SEM CCM"));
                ccm->cboCCMImportacao->setCurrentIndex(0);
                ccm->btnImportar->click();
            });
            // The import runs inside this click; the polling timer answers the CCM window during
            // it, and the report is read after it returns.
            janela->btnSelecionaArquivo->click();
            QVERIFY2(janela->redtImportacao->toPlainText().contains(
                         QString::fromUtf8("Importação executada com sucesso. Total de registros importados: 2")),
                     qPrintable(janela->redtImportacao->toPlainText()));
            visto = true;
        });
        s.principal->acao("mnuImportaNFE")->trigger();
        QVERIFY(visto);
        // Both invoice lines were stored under the CCM chosen in the window.
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT COUNT(*) FROM nf_emitida WHERE CD_CCM_DEC = '0'").asInt(),
                 std::int64_t(2));
    }
};

QTEST_MAIN(ImportWindowTest)
#include "import_window_test.moc"
