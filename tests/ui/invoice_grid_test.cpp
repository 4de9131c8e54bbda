// The invoice grid typed into as a user does: keys into cells, Tab from cell
// to cell, Enter to store; a refusal sends the grid to its column and keeps
// what was typed; the totals follow.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "declarants/ui/declarant_list_dialog.h"
#include "declarants/ui/fiscal_tab.h"
#include "records/deducao_rules.h"
#include "records/ui/complement_dialogs.h"
#include "records/ui/deductions_dialog.h"
#include "records/ui/invoice_grid.h"
#include "support/grid_keys.h"
#include "support/ui_shell.h"

using namespace zim;
using test::Shell;
using test::celula;
using test::digita;
using test::tecla;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// A declarant with service 01011 in 06/2006, on its invoices sub-tab with the
// service chosen.
GradeNF_emitida& abreNotasDeJunho(Shell& s) { return test::abreGradeDeNotas(s, "06/2006", "01011"); }

}  // namespace

class InvoiceGridTest : public QObject {
    Q_OBJECT
private slots:
    void aWholeInvoiceTypedWithARefusalOnTheWay() {
        Shell s;
        s.principal->show();
        QApplication::setActiveWindow(s.principal.get());
        QVERIFY(QTest::qWaitForWindowActive(s.principal.get()));
        GradeNF_emitida& g = abreNotasDeJunho(s);
        DadosFiscais& f = *s.principal->dadosFiscais;
        QVERIFY(g.isEnabled());

        // Insert puts the focus on "Dia" of a new row.
        g.parentWidget()->findChild<QWidget*>("dbnNF_emitida")->findChild<QToolButton*>("btnInsert")->click();
        QCoreApplication::processEvents();
        QCOMPARE(g.currentField(), std::string("DT_EMIS_NF"));
        g.setFocus();
        QCoreApplication::processEvents();

        celula("x15");  // a letter in the day is dropped
        celula("nfs");  // upper-cased; the series is offered and the situation becomes T
        celula("a");
        tecla(Qt::Key_Tab);  // no number
        tecla(Qt::Key_Tab);
        celula("1000,00");
        s.prompter().clear();
        tecla(Qt::Key_Return);

        // The refusal moved the grid to "Número" and kept every typed value.
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{"O Número da Nota Fiscal deve ser maior que zero!"});
        QCOMPARE(g.currentField(), std::string("NR_NF"));
        Cursor& nf = s.sistema.dtm->tblNF_emitida;
        QVERIFY(nf.inEdit());
        QCOMPARE(nf.field("DT_EMIS_NF").asDate()->iso(), std::string("2006-06-15"));
        QCOMPARE(nf.asString("TP_NF"), std::string("NFS"));
        QCOMPARE(nf.asString("TP_SERIE_NF"), std::string("A"));
        QCOMPARE(nf.asString("IN_SIT_NF"), std::string("T"));
        QCOMPARE(nf.asDouble("VL_NF"), 1000.0);

        s.prompter().clear();
        digita("7");
        tecla(Qt::Key_Return);
        QVERIFY(!nf.inEdit());
        // Stored, with the taker warning of a series A invoice.
        QCOMPARE(s.prompter().texts().front(), std::string("O CNPJ/CPF do Tomador deve ser preenchido!"));
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT NR_NF || '/' || VL_NF || '/' || PC_ISS_NF FROM nf_emitida")
                     .asString(),
                 std::string("7/1000.0/2.0"));
        QCOMPARE(g.model()->index(0, g.columnOf("VL_ISS_NF")).data().toString(), u8("20,00"));

        f.nf.btnCalcular->click();
        QCOMPARE(static_cast<QLineEdit*>(f.nf.totais[1])->text(), u8("1.000,00"));
        QCOMPARE(static_cast<QLineEdit*>(f.nf.totais[3])->text(), u8("20,00"));
    }

    // A range invoice answers its complement dialog as it is stored; a
    // deduction typed through the "..." of "Valor de Deduções" lowers its base.
    void aComplementAndADeductionThroughTheirDialogs() {
        Shell s;
        s.principal->show();
        QApplication::setActiveWindow(s.principal.get());
        QVERIFY(QTest::qWaitForWindowActive(s.principal.get()));
        GradeNF_emitida& g = abreNotasDeJunho(s);
        g.insertRow();
        celula("15");
        celula("nfss");
        tecla(Qt::Key_Tab);  // the series "A" proposed for the type
        celula("40");
        tecla(Qt::Key_Tab);
        digita("1000,00");
        bool faixa = false;
        test::quandoModal<TfrmNF_Complemento>([&faixa](TfrmNF_Complemento* d) {
            d->edtNR_NF_FINAL->setText("45");
            d->btnOk->click();
            faixa = true;
        });
        tecla(Qt::Key_Return);
        QTRY_VERIFY(faixa);
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT IN_COMPL_NF || ':' || NR_NF_FINAL FROM nf_complemento").asString(),
                 std::string("NFSS:45"));

        // The "..." sits at the right of the current "Valor de Deduções" cell.
        const QModelIndex ded = g.model()->index(0, g.columnOf("VL_TOT_DED"));
        g.setCurrentIndex(ded);
        const QRect cell = g.visualRect(ded);
        bool deduziu = false;
        test::quandoModal<TfrmDeducoes>([&deduziu](TfrmDeducoes* d) {
            RecordGrid* sub = d->grade(TipoDeducao::Subempreitada);
            sub->insertRow();
            const std::pair<const char*, const char*> campos[] = {
                {"NM_RZSOC_DED", "CONSTRUTORA"}, {"CD_CNPJ_CPF_DED", "22233344000183"}, {"DT_EMIS_DED", "01/06/2006"},
                {"NR_DOC_DED", "15"}, {"VL_DOC_DED", "600,00"}, {"SG_ESTADO_DED", "SP"}, {"NM_MUNI_DED", "CAMPINAS"}};
            for (auto [campo, valor] : campos)
                QVERIFY(sub->model()->setData(sub->model()->index(0, sub->columnOf(campo)), QString(valor)));
            d->close();
            deduziu = true;
        });
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
        QTRY_VERIFY(deduziu);
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT VL_DED_NF FROM nf_emitida").asDouble(), 600.0);
        QCOMPARE(g.model()->index(0, g.columnOf("VL_TOT_DED")).data().toString(), u8("600,00"));
        QCOMPARE(g.model()->index(0, g.columnOf("VL_BASE_NF")).data().toString(), u8("400,00"));
        QCOMPARE(g.model()->index(0, g.columnOf("VL_ISS_NF")).data().toString(), u8("8,00"));
    }

    void aNewRowLeftUntouchedIsDropped() {
        Shell s;
        s.principal->show();
        QApplication::setActiveWindow(s.principal.get());
        QVERIFY(QTest::qWaitForWindowActive(s.principal.get()));
        GradeNF_emitida& g = abreNotasDeJunho(s);
        g.setFocus();
        s.prompter().clear();
        g.insertRow();
        QCOMPARE(g.model()->rowCount(), 1);
        s.principal->dadosFiscais->nf.btnCalcular->setFocus();  // leaving the grid
        QTRY_COMPARE(g.model()->rowCount(), 0);
        QVERIFY(s.prompter().texts().empty());
    }
};

QTEST_MAIN(InvoiceGridTest)
#include "invoice_grid_test.moc"
