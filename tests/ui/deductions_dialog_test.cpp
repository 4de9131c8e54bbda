// The deductions dialog over a stored invoice: deductions typed into the
// real grids, cell by cell, are stored with their rules, the total follows,
// and the invoice keeps the new total once the dialog closes.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/startup.h"
#include "records/deducao_rules.h"
#include "records/deductions.h"
#include "records/ui/deductions_dialog.h"
#include "records/ui/deduction_party_dialog.h"
#include "support/document_rows.h"
#include "support/text_checks.h"
#include "widgets/cursor_model.h"
#include "widgets/record_grid.h"

namespace {

using zim::RecordGrid;
using zim::TipoDeducao;

// A stored invoice of 10/04/2006 worth 1.000,00, current in the invoice view.
struct Nota {
    zim::test::ZimWorld world;
    zim::Tdtm& dtm = *world.dtm;
    Nota() {
        zim::Cursor& nf = zim::test::newInvoice(world, "04/2006");
        for (auto [campo, texto] : {std::pair{"DT_EMIS_NF", "10"}, {"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"},
                                    {"NR_NF", "1"}, {"VL_NF", "1.000,00"}, {"CD_CNPJ_CPF_TOM", "45997418000153"},
                                    {"SG_ESTADO_NF", "SP"}, {"NM_MUNI_NF", "CAMPINAS"}})
            nf.setText(campo, texto);
        nf.post();
        world.prompter.clear();
    }
    double vlDedNf() { return dtm.DBZIM.scalar("SELECT VL_DED_NF FROM nf_emitida").asDouble(); }
};

// Types `texto` into the cell of `campo` of the grid's current row, as the
// user does: the cell's editor opens, takes the keys and hands them over
// when Enter is pressed.
void digita(RecordGrid* g, const char* campo, const QString& texto) {
    const QModelIndex celula = g->model()->index(g->recordModel()->cursor().viewPosition(), g->columnOf(campo));
    g->setCurrentIndex(celula);
    g->edit(celula);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY2(editor && g->isAncestorOf(editor), campo);
    auto* linha = qobject_cast<QLineEdit*>(editor);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) linha = combo->lineEdit();
    QVERIFY2(linha, campo);
    linha->selectAll();
    QTest::keyClicks(linha, texto);
    QTest::keyClick(linha, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its text over once Enter is handled
}

// A new row typed into the grid, started with the navigator's insert button.
void digitaDeducao(RecordGrid* g, const QString& numero, const QString& valorNota, const QString& valor) {
    g->setFocus();
    QTest::mouseClick(g->parentWidget()->findChild<QWidget*>(g->objectName() == "grdDeducoes_Subempreitadas"
                                                                  ? "dbnDeducoesSubempreitadas"
                                                                  : "dbnDeducoesMateriais")
                          ->findChild<QWidget*>("btnInsert"),
                      Qt::LeftButton);
    QCOMPARE(g->currentIndex().column(), g->columnOf("NM_RZSOC_DED"));
    digita(g, "NM_RZSOC_DED", "construtora alfa");
    digita(g, "CD_CNPJ_CPF_DED", "11444777000161");
    digita(g, "DT_EMIS_DED", "05042006");
    digita(g, "NR_DOC_DED", numero);
    digita(g, "VL_DOC_DED", valorNota);
    digita(g, "VL_DED", valor);
    digita(g, "SG_ESTADO_DED", "sp");
    digita(g, "NM_MUNI_DED", "campinas");
}

}  // namespace

class DeducoesDialogTest : public QObject {
    Q_OBJECT

private slots:
    void deductionsTypedIntoBothGridsAreStoredAndTheInvoiceTakesTheirTotal() {
        Nota n;
        QVERIFY(zim::PreparaDeducoes(n.dtm));
        zim::TfrmDeducoes dialogo(n.dtm);
        QCOMPARE(dialogo.windowTitle(), QString("Informações sobre deduções"));
        dialogo.show();
        QApplication::setActiveWindow(&dialogo);
        QVERIFY(QTest::qWaitForWindowActive(&dialogo));
        QCOMPARE(dialogo.findChild<QLabel*>("lblVL_MAX")->text(),
                 QString("Valor máximo para deduções na NFS série A, número 1 é de R$: 1.000,00"));
        auto* total = dialogo.findChild<QLineEdit*>("edtVL_TOT_DED");
        QCOMPARE(total->text(), QString("0,00"));

        RecordGrid* sub = dialogo.grade(TipoDeducao::Subempreitada);
        RecordGrid* mat = dialogo.grade(TipoDeducao::Materiais);
        QVERIFY(!sub->isColumnHidden(sub->columnOf("SG_ESTADO_DED")));
        QVERIFY(sub->isColumnHidden(3) && mat->isColumnHidden(4));  // the invoice number's place
        digitaDeducao(sub, "15", "1.000,00", "600,00");
        // Leaving the grid stores its row.
        mat->setFocus();
        QTRY_COMPARE(n.world.count("deducao"), 1LL);
        QCOMPARE(total->text(), QString("600,00"));

        // The materials note of the same number: typing its value fills the
        // deduction, which the pair's sum refuses; 400,00 is accepted.
        digitaDeducao(mat, "15", "1.000,00", "");
        QCOMPARE(mat->recordModel()->cursor().asDouble("VL_DED"), 1000.0);
        sub->setFocus();
        QTRY_VERIFY(n.world.prompter.last().find("A soma das deduções") == 0);
        QVERIFY(mat->hasFocus() || mat->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(mat->currentIndex().column(), mat->columnOf("NM_RZSOC_DED"));
        digita(mat, "VL_DED", "400,00");
        QTest::mouseClick(dialogo.findChild<QWidget*>("dbnDeducoesMateriais")->findChild<QWidget*>("btnPost"),
                          Qt::LeftButton);
        QCOMPARE(n.world.count("deducao"), 2LL);
        QCOMPARE(total->text(), QString("1.000,00"));

        QTest::mouseClick(dialogo.findChild<QPushButton*>("btnOkDeducoes"), Qt::LeftButton);
        QVERIFY(!dialogo.isVisible());
        QCOMPARE(n.dtm.tblNF_emitida.asDouble("VL_TOT_DED"), 1000.0);
        zim::EncerraDeducoes(n.dtm);
        QCOMPARE(n.vlDedNf(), 1000.0);
        QCOMPARE(n.dtm.DBZIM.scalar("SELECT group_concat(TP_DED || NR_DOC_DED || ':' || VL_DED) FROM "
                                    "(SELECT * FROM deducao ORDER BY TP_DED)")
                     .asString(),
                 std::string("E15:600.0,M15:400.0"));
    }

    // Each column takes only its keys, the date is typed in full into its
    // mask, the status bar follows the column, and Enter takes the cell
    // without storing the row.
    void theGridsTypingRules() {
        Nota n;
        QVERIFY(zim::PreparaDeducoes(n.dtm));
        zim::TfrmDeducoes dialogo(n.dtm);
        dialogo.show();
        QApplication::setActiveWindow(&dialogo);
        QVERIFY(QTest::qWaitForWindowActive(&dialogo));
        RecordGrid* sub = dialogo.grade(TipoDeducao::Subempreitada);
        auto* barra = dialogo.findChild<QStatusBar*>("staDeducoes");
        sub->setFocus();
        QTest::mouseClick(dialogo.findChild<QWidget*>("dbnDeducoesSubempreitadas")->findChild<QWidget*>("btnInsert"),
                          Qt::LeftButton);
        digita(sub, "NM_RZSOC_DED", "obras sao joao");
        digita(sub, "CD_CNPJ_CPF_DED", "11.444.777/0001-61x");
        QCOMPARE(barra->currentMessage(), QString("Informe o CNPJ ou CPF sem pontos ou traços."));
        digita(sub, "DT_EMIS_DED", "05a042006");
        QCOMPARE(barra->currentMessage(), QString("Informe a data de emissão separada por barras: dd/mm/aaaa"));
        digita(sub, "NR_DOC_DED", "1-5");
        QCOMPARE(barra->currentMessage(), QString());

        zim::Cursor& v = sub->recordModel()->cursor();
        QCOMPARE(QString::fromStdString(v.asString("NM_RZSOC_DED")), QString("OBRAS SAO JOAO"));
        QCOMPARE(QString::fromStdString(v.asString("CD_CNPJ_CPF_DED")), QString("11444777000161"));
        QCOMPARE(v.field("DT_EMIS_DED").asDate()->iso(), std::string("2006-04-05"));
        QCOMPARE(QString::fromStdString(v.asString("NR_DOC_DED")), QString("15"));
        QCOMPARE(v.state(), zim::CursorState::Insert);
        QCOMPARE(n.world.count("deducao"), 0LL);
    }

    // The party search offers what the declarant used and fills the row.
    void aPartyChosenFromTheSearchFillsTheRow() {
        Nota n;
        QVERIFY(zim::PreparaDeducoes(n.dtm));
        zim::TfrmDeducoes dialogo(n.dtm);
        dialogo.show();
        QApplication::setActiveWindow(&dialogo);
        QVERIFY(QTest::qWaitForWindowActive(&dialogo));
        RecordGrid* sub = dialogo.grade(TipoDeducao::Subempreitada);
        digitaDeducao(sub, "15", "100,00", "100,00");
        QTest::mouseClick(dialogo.findChild<QWidget*>("dbnDeducoesSubempreitadas")->findChild<QWidget*>("btnPost"),
                          Qt::LeftButton);

        // The "..." of "Razão Social" in a new row of the materials grid.
        RecordGrid* mat = dialogo.grade(TipoDeducao::Materiais);
        mat->setFocus();
        QTest::mouseClick(dialogo.findChild<QWidget*>("dbnDeducoesMateriais")->findChild<QWidget*>("btnInsert"),
                          Qt::LeftButton);
        mat->edit(mat->currentIndex());
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && mat->isAncestorOf(editor));
        QTest::mouseClick(editor->findChild<QToolButton*>("btnReticencias"), Qt::LeftButton);
        zim::TfrmRazaoDed* busca = dialogo.frmRazaoDed();
        bool escolheu = false;
        QTimer::singleShot(0, busca, [busca, &escolheu] {
            QVERIFY(busca->isVisible());
            QCOMPARE(busca->grdRazaoDed()->rowCount(), 1);
            QVERIFY(zim::test::colunaMostraTudo(busca->grdRazaoDed(), 1));  // the CNPJ/CPF shown whole
            busca->findChild<QLineEdit*>("edtP_nm_rzsoc_ded")->setText("X");
            QTest::mouseClick(busca->findChild<QPushButton*>("btnPesquisarDeducao"), Qt::LeftButton);
            QCOMPARE(busca->grdRazaoDed()->rowCount(), 0);
            busca->findChild<QLineEdit*>("edtP_nm_rzsoc_ded")->clear();
            QTest::mouseClick(busca->findChild<QPushButton*>("btnPesquisarDeducao"), Qt::LeftButton);
            QCOMPARE(busca->grdRazaoDed()->rowCount(), 1);
            QTest::mouseClick(busca->findChild<QPushButton*>("btnOKRazaoDed"), Qt::LeftButton);
            escolheu = true;
        });
        QTRY_VERIFY(escolheu);
        QTRY_VERIFY(!busca->isVisible());
        zim::Cursor& v = mat->recordModel()->cursor();
        QCOMPARE(v.state(), zim::CursorState::Insert);
        QCOMPARE(QString::fromStdString(v.asString("NM_RZSOC_DED")), QString("CONSTRUTORA ALFA"));
        QCOMPARE(QString::fromStdString(v.asString("CD_CNPJ_CPF_DED")), QString("11444777000161"));
        QCOMPARE(QString::fromStdString(v.asString("SG_ESTADO_DED")), QString("SP"));
        QCOMPARE(QString::fromStdString(v.asString("NM_MUNI_DED")), QString("CAMPINAS"));
        QCOMPARE(mat->model()->rowCount(), 1);
    }

    // The invoice grid's button: the dialog opens modally over the stored
    // invoice and closing it stores the invoice with its total.
    void theButtonsEntryPointRunsTheWholeWay() {
        Nota n;
        zim::Sistema sistema(n.world.prompter);
        sistema.dtm = std::move(n.world.dtm);
        QTimer::singleShot(0, [] {
            auto* dialogo = qobject_cast<zim::TfrmDeducoes*>(QApplication::activeModalWidget());
            QVERIFY(dialogo);
            QApplication::setActiveWindow(dialogo);
            QVERIFY(QTest::qWaitForWindowActive(dialogo));
            digitaDeducao(dialogo->grade(TipoDeducao::Materiais), "7", "250,00", "250,00");
            dialogo->close();
        });
        zim::MostraDeducoes(sistema, nullptr);
        QVERIFY(!sistema.session.ModoSilencioso && !n.world.session.ModoSilencioso);
        QCOMPARE(sistema.dtm->DBZIM.scalar("SELECT VL_DED_NF FROM nf_emitida").asDouble(), 250.0);

        // A cancelled invoice does not open it.
        zim::Cursor& nf = sistema.dtm->tblNF_emitida;
        nf.edit();
        nf.set("IN_SIT_NF", zim::Value("C"));
        n.world.prompter.clear();
        zim::MostraDeducoes(sistema, nullptr);
        QCOMPARE(QString::fromStdString(n.world.prompter.last()), QString("Nota Fiscal cancelada não permite deduções!"));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(DeducoesDialogTest)
#include "deductions_dialog_test.moc"
