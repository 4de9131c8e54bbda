// "Analisar Incidência" of the fiscal tab: the analysis window shows the
// month's result lines, hides "Gerar" from the main window and closes by
// "Cancela" with that answer.
#include <QAction>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QtTest>
#include <functional>

#include "declaration/ui/analysis_window.h"
#include "store/dtm.h"
#include "support/fixture.h"
#include "support/ui_shell.h"

using namespace zim;

namespace {

const char* const CNPJ = "11222333000181";
const char* const CCM = "12345679";

// Runs `acao` once the analysis is over and the window waits for its answer.
void quandoTerminar(TfrmAnaliseDeclaracao& janela, std::function<void()> acao) {
    // Polls every 20 ms and re-arms itself while the analysis is still running or the window is
    // hidden, so `acao` runs once the window is shown and idle. `janela` is captured by reference
    // and must outlive the pending timers.
    QTimer::singleShot(20, [&janela, acao] {
        if (janela.emAndamento() || !janela.isVisible()) quandoTerminar(janela, acao);
        else acao();
    });
}

}  // namespace

class AnalysisWindowTest : public QObject {
    Q_OBJECT
private slots:
    void analysesTheMonthShownInTheFiscalTab() {
        test::Shell s;
        QVERIFY(s.world.updateReference());
        s.world.addDeclarant(CNPJ, CCM, "1", "EMPRESA ANALISE LTDA");
        s.world.addMonth(CNPJ, CCM, "04/2006");
        s.world.addDeclaredService(CNPJ, CCM, "04/2006", "N", "01011");
        s.world.addDeclaredService(CNPJ, CCM, "04/2006", "D", "0");
        // Marks the 'D' fiscal data as having movement.
        s.world.dtm->DBZIM.run("UPDATE dado_fiscal SET IN_MOV_DF = 'S' WHERE TP_DF = 'D'");
        // The only invoice of the month, of series 'B'. The analysis reports its series as an
        // error, which is the single line the expected text holds.
        s.world.dtm->DBZIM.run(
            "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
            "IN_SIT_NF, DT_EMIS_NF, VL_NF, VL_DED_NF, PC_ISS_NF, VL_ISS_TOM, CD_CNPJ_CPF_TOM, SG_ESTADO_NF, "
            "NM_MUNI_NF, IN_GUIMU_NF) VALUES (?, ?, 'NFS', 'B', 1, '2006-04-01', 'N', '01011', 'T', '2006-04-10', "
            "100, 0, 2, 0, '11444777000161', 'ZR', 'ÁGUA ROXA', 'N')",
            {CNPJ, CCM});
        DadosFiscais& f = test::abreMesDoDeclarante(s);
        TfrmAnaliseDeclaracao& janela = *s.janelas.frmAnaliseDeclaracao;
        // Earlier text left in the box, to show that a new analysis replaces it rather than
        // appending to it.
        janela.redtAnaliseDeclaracao->setPlainText("texto de uma análise anterior");

        QString texto;
        bool gerarVisivel = true;
        QString tituloDaImpressao, nomeProposto;
        test::TempDir pasta;
        const QString pdf = QString::fromStdString(pasta.str()) + "/analise.pdf";
        // The callback runs inside the modal wait that the click below starts. It only stores what
        // it sees into locals, and these are checked after that click returns.
        quandoTerminar(janela, [&] {
            texto = janela.redtAnaliseDeclaracao->toPlainText();
            gerarVisivel = janela.btnGerarDeclaracao->isVisible();
            // "Imprimir" shows the report in its preview, saved here as a PDF.
            QTimer::singleShot(0, [&] {
                // A zero-delay timer fires once the print preview's own event loop is running,
                // since the print click blocks in it.
                auto* previa = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                QVERIFY(previa);
                tituloDaImpressao = previa->windowTitle();
                // Armed before the save action is triggered. It fires inside the file dialog that
                // the action opens, which blocks the trigger call.
                QTimer::singleShot(0, [&] {
                    auto* arquivo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    QVERIFY(arquivo);
                    nomeProposto = QFileInfo(arquivo->selectedFiles().value(0)).fileName();
                    arquivo->selectFile(pdf);
                    QMetaObject::invokeMethod(arquivo, "accept");
                });
                // Returns once the file dialog is accepted. Rejecting the preview then lets the
                // print click below return, so Cancela is pressed only after the PDF is written.
                previa->findChild<QAction*>("actSalvarPdf")->trigger();
                previa->reject();
            });
            janela.btnImprimeAnalise->click();
            janela.btnCancelaDeclarante->click();
        });
        // The analysis button must be enabled for the open month, or the click would start
        // nothing.
        QVERIFY(f.btnAnaliseMesIncidencia->isEnabled());
        f.btnAnaliseMesIncidencia->click();

        QCOMPARE(texto, QString::fromUtf8("Analisando incidência...\n\n\n"
                                          "Erro : 1 - Série da Nota Fiscal Tipo NFS, número 1 inválida, verifique na "
                                          "aba de Dados Fiscais -> Nota Fiscal Emitidas.\n"));
        QVERIFY(!gerarVisivel);
        QCOMPARE(tituloDaImpressao, QString::fromUtf8("Análise da Declaração"));
        QCOMPARE(nomeProposto, QString::fromUtf8("Análise da Declaração 11222333000181 04-2006.pdf"));
        // Printed under the month's heading, as the summaries are.
        QProcess pdftotext;
        // Needs `pdftotext` on the path. `-layout` keeps the report's columns, and "-" sends the
        // text to standard output.
        pdftotext.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(pdftotext.waitForFinished(60000));
        const QString impresso = QString::fromUtf8(pdftotext.readAllStandardOutput());
        // The formatted CNPJ and CCM here are this file's two constants with their separators.
        for (const char* t : {"Prefeitura do Município de Água Roxa", "EMPRESA ANALISE LTDA", "11.222.333/0001-81",
                              "1.234.567-9", "04/2006", "Erro : 1 - Série da Nota Fiscal Tipo NFS, número 1"})
            QVERIFY2(impresso.contains(QString::fromUtf8(t)), t);
        QVERIFY(!janela.isVisible());
        // No message box appeared during the whole analysis, print and close.
        QVERIFY(s.prompter().entries().empty());
    }

    // A generation: warnings only show the window with "Gerar" enabled,
    // which answers "gerar" and clears the text; a month with nothing to
    // report answers empty without showing it.
    void generationAnswersGerarOrGoesOnUnseen() {
        test::Shell s;
        QVERIFY(s.world.updateReference());
        s.world.addDeclarant(CNPJ, CCM);
        s.world.addMonth(CNPJ, CCM, "04/2006");
        s.world.addDeclaredService(CNPJ, CCM, "04/2006", "D", "0");
        // Every fiscal data row of the month is marked as having movement.
        s.world.dtm->DBZIM.run("UPDATE dado_fiscal SET IN_MOV_DF = 'S'");
        // MostraAnalise reads the declarant from the clone's table, so that table must be open and
        // positioned on this declarant first.
        TdtmClone& clone = *s.sistema.dtmClone;
        clone.tblDeclarante.open();
        QVERIFY(clone.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {CNPJ, CCM}));
        TfrmAnaliseDeclaracao& janela = *s.janelas.frmAnaliseDeclaracao;

        EstadoAnalise limpo;
        // With no warnings it returns an empty answer without ever showing the window, so no
        // callback is needed.
        QCOMPARE(MostraAnalise(janela, clone, Date(2006, 4, 1), limpo), std::string());
        QVERIFY(!janela.isVisible());

        EstadoAnalise comAviso;
        comAviso.QtdAvisos = 1;  // from the generation's own checks
        bool gerarHabilitado = false;
        QString texto;
        // Clicking Gerar is what ends the modal wait in the call below with the answer "gerar".
        quandoTerminar(janela, [&] {
            gerarHabilitado = janela.btnGerarDeclaracao->isVisible() && janela.btnGerarDeclaracao->isEnabled();
            texto = janela.redtAnaliseDeclaracao->toPlainText();
            janela.btnGerarDeclaracao->click();
        });
        QCOMPARE(MostraAnalise(janela, clone, Date(2006, 4, 1), comAviso), std::string("gerar"));
        QVERIFY(gerarHabilitado);
        QCOMPARE(texto, QString::fromUtf8("\nArquivo de declaração verificado com alertas, mas pode ser gerado!"));
        // Once "gerar" is answered, the text box is left empty for the next use.
        QVERIFY(janela.redtAnaliseDeclaracao->toPlainText().isEmpty());
    }

    // "Cancela" pressed while the analysis runs stops it: the answer is
    // "cancelar", no verdict is written and the window closes.
    void cancelaStopsARunningAnalysis() {
        test::Shell s;
        QVERIFY(s.world.updateReference());
        s.world.addDeclarant(CNPJ, CCM);
        s.world.addMonth(CNPJ, CCM, "04/2006");
        s.world.addDeclaredService(CNPJ, CCM, "04/2006", "N", "01011");
        // Three invoices of the month for the analysis to go through.
        for (int n = 1; n <= 3; ++n) s.world.ensureInvoice(CNPJ, CCM, "NFS", "A", n, "04/2006", "01011");
        TdtmClone& clone = *s.sistema.dtmClone;
        clone.tblDeclarante.open();
        QVERIFY(clone.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {CNPJ, CCM}));
        TfrmAnaliseDeclaracao& janela = *s.janelas.frmAnaliseDeclaracao;
        bool pressionadoDuranteAAnalise = false;
        // Fires at the first event processing inside MostraAnalise. The test requires that moment
        // to fall while the analysis is still running.
        QTimer::singleShot(0, [&] {
            pressionadoDuranteAAnalise = janela.emAndamento();
            janela.btnCancelaDeclarante->click();
        });
        EstadoAnalise estado;
        QCOMPARE(MostraAnalise(janela, clone, Date(2006, 4, 1), estado), std::string("cancelar"));
        QVERIFY(pressionadoDuranteAAnalise);
        // A stopped analysis is flagged as interrupted, counts no errors and writes no verdict
        // line.
        QVERIFY(estado.Interrompida);
        QCOMPARE(estado.QtdErros, 0);
        QVERIFY(!janela.redtAnaliseDeclaracao->toPlainText().contains(QString::fromUtf8("Arquivo de declaração")));
        QVERIFY(!janela.isVisible());
    }
};

QTEST_MAIN(AnalysisWindowTest)
#include "analysis_window_test.moc"
