// The regime and complement dialogs driven through their widgets: ticks,
// typing, leaving boxes, the buttons, the status bar, and what reaches the
// store.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "declarants/months.h"
#include "declarants/ui/declarant_list_dialog.h"
#include "declarants/ui/fiscal_tab.h"
#include "records/special_regime.h"
#include "records/ui/complement_dialogs.h"
#include "records/ui/regime_dialog.h"
#include "store/database.h"
#include "support/document_rows.h"
#include "support/ui_shell.h"
#include "widgets/guard.h"

namespace {

using namespace zim;

// Shows a dialog as the active window, so focus moves as it does for the user.
void mostraAtivo(QDialog& d) {
    d.show();
    d.activateWindow();
    // Waits until the window is really active, so that focus-in and focus-out, and with them each
    // box's exit checks, happen as they do for a user.
    QVERIFY(QTest::qWaitForWindowActive(&d));
}

// Leaves the focused box with Tab (or Shift+Tab) and lets the exit run.
void sai(QWidget* caixa, Qt::Key tecla = Qt::Key_Tab) {
    QTest::keyClick(caixa, tecla);
    // Lets the queued exit handling run before the caller checks the prompter and focus.
    QCoreApplication::processEvents();
}

// Runs `action` inside the next modal dialog's event loop.
void noProximoDialogo(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

// The focused widget's object name, or an empty string when nothing has focus.
QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

// The first column of the query's first row, read as text.
std::string texto(test::ZimWorld& w, const std::string& sql) { return w.dtm->DBZIM.scalar(sql).asString(); }

// A stored invoice of the month's service 01011 with a complement of `tipo`,
// current in the main module's views as the invoice rules leave it.
void notaComComplemento(test::ZimWorld& w, const char* tpNf, const char* serie, int numero, const char* situacao,
                        const char* tipo) {
    QVERIFY(w.updateReference());
    test::declareMonth(w, "04/2006");
    w.ensureInvoice(test::kDeclarantCnpj, test::kDeclarantCcm, tpNf, serie, numero, "04/2006", "01011");
    // Updates every invoice row, of which this helper stores one.
    w.dtm->DBZIM.run("UPDATE nf_emitida SET IN_SIT_NF = ?, DT_EMIS_NF = '2006-04-10'", {situacao});
    // Gives each stored invoice a complement of `tipo`, copying the invoice's key.
    w.dtm->DBZIM.run("INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, "
                     "IN_COMPL_NF) SELECT CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, ? FROM nf_emitida",
                     {tipo});
    // Positions the main module on the 'N' fiscal data, so that the invoice and complement tables
    // opened next belong to it.
    QVERIFY(w.dtm->tblDado_Fiscal.locate({"TP_DF"}, {"N"}));
    w.dtm->tblNF_emitida.open();
    w.dtm->tblNF_Complemento.open();
    // The dialogs' checks go through this guard session. Each test sets it back to null before its
    // world is destroyed.
    installGuardSession(&w.session);
    w.prompter.clear();
}

}  // namespace

class ComplementDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Registers the compiled "help" resource the dialogs use.
    void initTestCase() { Q_INIT_RESOURCE(help); }

    void regimeDialogFollowsItsTicksAndConfirmsTheRow() {
        test::ZimWorld w;
        QVERIFY(w.updateReference());
        test::declareMonth(w, "04/2006");
        w.addDeclaredService(test::kDeclarantCnpj, test::kDeclarantCcm, "04/2006", "N", "04031");
        // The service must be open in the store before PreparaRegime builds the row the dialog
        // shows.
        QCOMPARE(AbreServicoDeclarado(*w.dtm, *Date::fromMonthText("04/2006"), "N", "04031"), AberturaServico::Aberto);
        installGuardSession(&w.session);
        w.prompter.clear();

        TfrmRegime d(*w.dtm, nullptr);
        d.mostraLinha(PreparaRegime(*w.dtm));
        mostraAtivo(d);
        QCOMPARE(d.windowTitle(), QString("Regime Especial"));
        auto* ecf = d.findChild<QCheckBox*>("chkIN_REG_ECF");
        auto* centra = d.findChild<QCheckBox*>("chkIN_REG_CCM_CENTRA");
        auto* procEcf = d.findChild<QLineEdit*>("edtDC_PROC_ECF");
        auto* procCentra = d.findChild<QLineEdit*>("edtDC_PROC_CCM_CENTRA");
        auto* ccm = d.findChild<QLineEdit*>("mskCD_CCM_CENTRA");
        auto* isencao = d.findChild<QLineEdit*>("edtPC_ISEN_ISS");
        auto* confirma = d.findChild<QPushButton*>("btnOkRegime");
        QVERIFY(ecf && centra && procEcf && procCentra && ccm && isencao && confirma);
        QCOMPARE(centra->text(), QString("CCM Centralizador para Recolhimento"));
        // With both ticks off, the process and CCM boxes start disabled.
        QVERIFY(!procEcf->isEnabled() && !procCentra->isEnabled() && !ccm->isEnabled());
        QVERIFY(isencao->isEnabled());  // 04031 has partial exemption

        // Ticking opens the box and puts the focus in it, showing its hint.
        QTest::mouseClick(ecf, Qt::LeftButton, {}, QPoint(4, ecf->height() / 2));
        QVERIFY(ecf->isChecked() && procEcf->isEnabled());
        QCOMPARE(foco(), QString("edtDC_PROC_ECF"));
        QCOMPARE(d.barra()->currentMessage(), QString("Número dos processos separados por vírgula"));

        // The centralising regime opens its CCM box too; entering it clears the hint.
        QTest::mouseClick(centra, Qt::LeftButton, {}, QPoint(4, centra->height() / 2));
        QVERIFY(procCentra->isEnabled() && ccm->isEnabled());
        QCOMPARE(foco(), QString("mskCD_CCM_CENTRA"));
        QCOMPARE(d.barra()->currentMessage(), QString());
        QTest::keyClicks(ccm, "2000008");
        sai(ccm);
        QCOMPARE(w.prompter.texts(), std::vector<std::string>{"CCM não pode iniciar com 0 ou 5"});
        QCOMPARE(ccm->text(), QString("0.200.000.8"));
        QCOMPARE(foco(), QString("mskCD_CCM_CENTRA"));
        // Unticked, its boxes are emptied and closed.
        QTest::mouseClick(centra, Qt::LeftButton, {}, QPoint(4, centra->height() / 2));
        // The mask's dots and padding are stripped so that only typed digits count as content.
        QVERIFY(ccm->text().remove('.').trimmed().isEmpty() && !ccm->isEnabled() && !procCentra->isEnabled());

        // Confirming without the coupon regime's number keeps the dialog open on that box.
        w.prompter.clear();
        QTest::mouseClick(confirma, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(w.prompter.last(), std::string("Número(s) do(s) Regime(s) Emissão de Cupom Fiscal deve ser preenchido"));
        QCOMPARE(foco(), QString("edtDC_PROC_ECF"));
        QTest::keyClicks(procEcf, "proc 12/2006");
        // Typed process text is stored upper-cased.
        QCOMPARE(procEcf->text(), QString("PROC 12/2006"));

        // The exemption box refuses 101 with an error and keeps the focus.
        isencao->setFocus();
        QTest::keyClicks(isencao, "101");
        // Backtab leaves the box backwards. The range check still runs, and 101 is above 100.
        sai(isencao, Qt::Key_Backtab);
        QCOMPARE(w.prompter.entries().back().kind, std::string("error"));
        QCOMPARE(w.prompter.last(),
                 std::string("Percentual de redução não pode ser maior que 100 (cem) nem menor que 0 (zero)!"));
        QCOMPARE(foco(), QString("edtPC_ISEN_ISS"));
        isencao->clear();
        QTest::keyClicks(isencao, "30");

        QTest::mouseClick(confirma, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // "SPROC 12/2006N-30.0" reads as: S (coupon ticked), the process text, N (centralising
        // unticked), "-" from `ifnull` for the null CCM, then 30.0 for the exemption.
        QCOMPARE(texto(w, "SELECT IN_REG_ECF || DC_PROC_ECF || IN_REG_CCM_CENTRA || ifnull(CD_CCM_CENTRA, '-') || "
                          "PC_ISEN_ISS FROM dado_fiscal_regime"),
                 std::string("SPROC 12/2006N-30.0"));
        // Clears the session pointer before `w`, which owns it, goes away.
        installGuardSession(nullptr);
    }

    void exemptInvoiceDialogChecksTheObjectAndLicence() {
        test::ZimWorld w;
        // An NFFS invoice, series "-", number 7, with situation and complement both "I".
        notaComComplemento(w, "NFFS", "-", 7, "I", "I");

        TfrmAlvara d(*w.dtm, nullptr);
        mostraAtivo(d);
        QCOMPARE(d.windowTitle(), QString("Isenções"));
        auto* objeto = d.findChild<QComboBox*>("dbcTP_ISEN_NF");
        auto* alvara = d.findChild<QLineEdit*>("mskDC_COMPL_NF");
        auto* ok = d.findChild<QPushButton*>("btnOkRegime");
        QCOMPARE(foco(), QString("dbcTP_ISEN_NF"));
        QCOMPARE(objeto->itemText(0), QString("HIS         -  Habitação de Interesse Social"));

        // An object of its own is refused as the list is left.
        QTest::keyClicks(objeto, "ISENTO");
        sai(objeto);
        QCOMPARE(w.prompter.texts(), std::vector<std::string>{"Objeto de Isenção Inválido!"});
        QCOMPARE(foco(), QString("dbcTP_ISEN_NF"));

        // Housing needs the licence's 11 digits.
        objeto->setCurrentIndex(0);
        alvara->setFocus();
        QTest::keyClick(alvara, Qt::Key_Home);
        // Ten digits fill the licence mask as "1234/56789-0", one short of the eleven that housing
        // needs.
        QTest::keyClicks(alvara, "1234567890");
        QCOMPARE(alvara->text(), QString("1234/56789-0"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(w.prompter.last(), std::string("Número do Alvará incompleto"));
        QCOMPARE(foco(), QString("mskDC_COMPL_NF"));
        // Position 12 is the end of "1234/56789-0". One more digit completes "1234/56789-01",
        // which is stored without separators as 12345678901.
        alvara->setCursorPosition(12);
        QTest::keyClicks(alvara, "1");
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(texto(w, "SELECT TP_ISEN_NF || ' ' || DC_COMPL_NF FROM nf_complemento"), std::string("HIS 12345678901"));

        // Shown again with the object emptied: the complement goes and the
        // invoice must take another situation.
        w.dtm->tblNF_Complemento.open();
        mostraAtivo(d);
        QCOMPARE(objeto->currentIndex(), 0);
        QCOMPARE(alvara->text(), QString("1234/56789-01"));
        objeto->setEditText(QString());
        sai(objeto);
        // Emptying the object also empties the licence box.
        QVERIFY(alvara->text().remove('/').remove('-').trimmed().isEmpty());
        w.prompter.clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        // The complement row is deleted. The invoice is left in edit with a null situation, and
        // the user is told to choose another.
        QCOMPARE(texto(w, "SELECT count(*) FROM nf_complemento"), std::string("0"));
        QVERIFY(w.dtm->tblNF_emitida.inEdit());
        QVERIFY(w.dtm->tblNF_emitida.isNull("IN_SIT_NF"));
        QCOMPARE(w.prompter.last(), std::string("Situação da Nota Fiscal inválida!"));
        installGuardSession(nullptr);
    }

    void couponDialogClosedAnyOtherWayRunsItsOk() {
        test::ZimWorld w;
        notaComComplemento(w, "CF", "1", 12, "T", "CF");

        TfrmCupomFiscal d(*w.dtm, nullptr);
        mostraAtivo(d);
        // The initial number shows the invoice's own number, 12.
        QCOMPARE(d.findChild<QLineEdit*>("edtNR_NF")->text(), QString("12"));
        auto* final = d.findChild<QLineEdit*>("edtNR_NF_FINAL");
        QCOMPARE(foco(), QString("edtNR_NF_FINAL"));
        QTest::keyClicks(final, "5");
        // Escape still runs the OK check. A final number of 5 is below 12, so the dialog stays
        // open.
        QTest::keyClick(final, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QCOMPARE(w.prompter.last(), std::string("Número Final deve ser maior que o Número Inicial."));
        // Appending "0" makes the final number 50, which is above 12, so Escape now closes the
        // dialog and stores it.
        QTest::keyClicks(final, "0");
        QTest::keyClick(final, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(texto(w, "SELECT NR_NF_FINAL FROM nf_complemento"), std::string("50"));
        installGuardSession(nullptr);
    }

    // The fiscal tab's buttons open the dialogs on the chosen service and its current invoice.
    void fiscalTabButtonsOpenTheRegimeAndComplementDialogs() {
        test::Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        test::ZimWorld& w = s.world;
        // An NFSS invoice numbered 100 of service 04031. The insert below also registers that
        // service for the declarant so the tab can choose it.
        w.ensureInvoice(test::kDeclarantCnpj, test::kDeclarantCcm, "NFSS", "A", 100, "04/2006", "04031");
        w.addDeclaredService(test::kDeclarantCnpj, test::kDeclarantCcm, "04/2006", "D", "0");
        w.dtm->DBZIM.run("INSERT INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, '04031')",
                         {test::kDeclarantCnpj, test::kDeclarantCcm});
        DadosFiscais& f = test::abreServicoDeNotas(s, "04031");
        QVERIFY(f.nf.btnRegimeEspecial->isEnabled());

        // Armed before the click, because the click blocks in the regime dialog's modal loop.
        noProximoDialogo([&] {
            auto* d = qobject_cast<TfrmRegime*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QVERIFY(d->edtPC_ISEN_ISS->isEnabled());
            d->edtPC_ISEN_ISS->setText("25");
            d->btnOkRegime->click();
        });
        f.nf.btnRegimeEspecial->click();
        // "N25.0" reads as the coupon regime unticked, then the exemption of 25 that was typed.
        QCOMPARE(texto(w, "SELECT IN_REG_ECF || PC_ISEN_ISS FROM dado_fiscal_regime"), std::string("N25.0"));
        QCOMPARE(f.nf.cboServico->currentText(), QString("04031"));  // the service is chosen again

        noProximoDialogo([&] {
            auto* d = qobject_cast<TfrmNF_Complemento*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QString("Complemento da Nota Fiscal"));
            // The final number defaults to the invoice's number, 100.
            QCOMPARE(d->edtNR_NF_FINAL->text(), QString("100"));
            d->edtNR_NF_FINAL->setText("180");
            d->btnOk->click();
        });
        f.nf.btnComplemento->click();
        // "NFSS180" reads as the complement type taken from the invoice type, followed by the
        // final number that was typed.
        QCOMPARE(texto(w, "SELECT IN_COMPL_NF || NR_NF_FINAL FROM nf_complemento"), std::string("NFSS180"));
    }
};

QTEST_MAIN(ComplementDialogsTest)
#include "complement_dialogs_test.moc"
