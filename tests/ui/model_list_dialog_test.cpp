// The model list over a new invoice and a new document of services taken:
// it lists the 26 models, writes the picked one at once and keeps itself open
// while the type is still "MISTA".
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

#include "domain/ui/model_list_dialog.h"
#include "support/document_rows.h"

// Each test builds its own ZimWorld, so no cursor, session setting or prompt recorded by one test
// carries into the next.
class ModelListDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Registers the "help" resource collection once for the whole run, so the qrc:/Ajuda pages
    // exist before any help button is clicked.
    void initTestCase() { Q_INIT_RESOURCE(help); }

    void helpOpensTheModelListTopic() {
        zim::test::ZimWorld world;
        zim::TfrmTipos_Docto_Fiscal dialog(*world.dtm);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnAjuda"), Qt::LeftButton);
        QTextBrowser* browser = nullptr;
        // The help browser may open in a window the dialog does not own, so every top-level window
        // is searched and the loop stops at the first one holding "browserAjuda".
        for (QWidget* w : QApplication::topLevelWidgets()) {
            browser = w->findChild<QTextBrowser*>("browserAjuda");
            if (browser) break;
        }
        QVERIFY(browser);
        QCOMPARE(browser->source().toString(), QString("qrc:/Ajuda/1016.html"));
    }

    void listsTheModelsWhenShown() {
        zim::test::ZimWorld world;
        zim::TfrmTipos_Docto_Fiscal dialog(*world.dtm);
        QCOMPARE(dialog.objectName(), QString("TfrmTipos_Docto_Fiscal"));
        QCOMPARE(dialog.windowTitle(), QString("Tipos de Nota Fiscal"));
        QCOMPARE(dialog.findChild<QLabel*>("lblSelecione")->text(),
                 QString("Selecione o tipo de Nota Fiscal conjugada Estadual e do Município de Água Roxa:"));
        dialog.show();
        QTableWidget* grid = dialog.findChild<QTableWidget*>("grdTipos");
        QVERIFY(grid);
        // Rows are counted only after show(), because the list is filled when the dialog is shown.
        QCOMPARE(grid->rowCount(), 26);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Tipo"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("Descrição"));
        QCOMPARE(grid->item(3, 0)->text(), QString("01AF"));
        QCOMPARE(grid->item(25, 1)->text(), QString("Manifesto de Carga"));
        // Hiding, emptying the grid and showing again checks that the 26 rows are refilled on
        // every show, not just the first.
        dialog.hide();
        grid->setRowCount(0);
        dialog.show();
        QCOMPARE(grid->rowCount(), 26);
    }

    void okStaysOpenUntilAModelIsPicked() {
        zim::test::ZimWorld world;
        zim::Cursor& nota = zim::test::newInvoice(world);
        // "MISTA" as the type, with the "NF" calling context, makes the dialog write its pick into
        // the invoice's TP_NF.
        nota.set("TP_NF", zim::Value("MISTA"));
        world.session.ContextoChamada = "NF";
        zim::TfrmTipos_Docto_Fiscal dialog(*world.dtm);
        dialog.show();
        QTableWidget* grid = dialog.findChild<QTableWidget*>("grdTipos");
        QPushButton* ok = dialog.findChild<QPushButton*>("btnOK");

        // OK with nothing picked keeps the dialog open, leaves exactly one prompt and does not
        // change TP_NF.
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(world.prompter.last(), std::string("Nenhum modelo selecionado!"));
        QCOMPARE(QString::fromStdString(nota.asString("TP_NF")), QString("MISTA"));

        grid->setCurrentCell(3, 1);
        // The pick is written as soon as the current cell moves, before OK: row 3 holds "01AF", so
        // TP_NF becomes "M01AF".
        QCOMPARE(QString::fromStdString(nota.asString("TP_NF")), QString("M01AF"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Only the first OK prompted; the second closed the dialog without a message.
        QCOMPARE(world.prompter.entries().size(), size_t(1));
    }

    void documentsCallerWritesTheDocumentType() {
        zim::test::ZimWorld world;
        zim::Cursor& documento = zim::test::newDocument(world);
        documento.set("TP_DOC", zim::Value("MISTA"));
        // The "DR" context sends the pick to the document's TP_DOC instead of an invoice field.
        world.session.ContextoChamada = "DR";
        zim::TfrmTipos_Docto_Fiscal dialog(*world.dtm);
        dialog.show();
        QTableWidget* grid = dialog.findChild<QTableWidget*>("grdTipos");
        // A real mouse click on row 7's cell, rather than setCurrentCell, checks that clicking
        // selects too; that row gives "M06".
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(7, 0)).center());
        QCOMPARE(QString::fromStdString(documento.asString("TP_DOC")), QString("M06"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(world.prompter.entries().empty());
    }
};

QTEST_MAIN(ModelListDialogTest)
#include "model_list_dialog_test.moc"
