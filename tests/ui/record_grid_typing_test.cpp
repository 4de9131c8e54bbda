// The document grids as a fast typist meets them: keys typed on a cell or
// into a cell reached with Tab, refusals and warnings on the way, messages
// in real boxes, an empty grid, a long paste, Enter inside a dialog, and a
// row another program deleted. What is stored is what was typed, and the
// next key goes where the user expects.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "declarants/ui/fiscal_tab.h"
#include "records/deducao_rules.h"
#include "records/ui/deductions_dialog.h"
#include "records/ui/document_grid.h"
#include "records/ui/invoice_grid.h"
#include "support/document_rows.h"
#include "support/grid_keys.h"
#include "support/ui_shell.h"
#include "widgets/qt_prompter.h"

using namespace zim;
using test::celula;
using test::digita;
using test::Shell;
using test::tecla;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

const Date kJunho15 = *Date::fromDisplay("15/06/2006");

// The text of the open cell editor, where the keys go.
QString textoDoEditor() {
    QWidget* w = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->lineEdit()->text();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    return QStringLiteral("<no editor has the focus>");
}

bool editando(const RecordGrid& g) { return g.indexWidget(g.currentIndex()) != nullptr; }

// Where the focus goes when the window is active again (the window manager
// gives it back after a message box), and the window made active.
bool focoNaGrade(QWidget& grade) {
    QWidget* w = grade.window()->focusWidget();
    if (!w || (w != &grade && !grade.isAncestorOf(w))) return false;
    QApplication::setActiveWindow(grade.window());
    return QApplication::focusWidget() == w;
}

void mostra(Shell& s) {
    s.principal->show();
    QApplication::setActiveWindow(s.principal.get());
    if (!QTest::qWaitForWindowActive(s.principal.get())) qFatal("main window not active");
}

// June 2006 of a declarant with the invoice service 01011, on its grid,
// with the given invoices stored (an "NFS" of series "A" each, see fillInvoice).
GradeNF_emitida& notasDeJunho(Shell& s, std::initializer_list<long long> numeros = {}) {
    GradeNF_emitida& g = test::abreGradeDeNotas(s, "06/2006", "01011");
    Cursor& nf = s.sistema.dtm->tblNF_emitida;
    for (long long n : numeros) {
        nf.insert();
        test::fillInvoice(nf, n, kJunho15, 1000.0);
        nf.set("DC_OBS_NF", "VELHA");
        nf.post();
    }
    nf.first();
    g.setFocus();
    QCoreApplication::processEvents();
    return g;
}

// Clicks OK on every message box that comes up, for the tests that show
// the real boxes.
class FechaCaixas : public QObject {
public:
    FechaCaixas() : QObject(qApp) {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                textos << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        t->start(20);
    }
    QStringList textos;
};

}  // namespace

class RecordGridTypingTest : public QObject {
    Q_OBJECT
private slots:
    // Every kind of cell, entered with Tab from the cell before (its editor
    // open) or typed on directly: the keys replace what the cell held.
    void typingReplacesWhatACellHolds() {
        Shell s;
        mostra(s);
        GradeNF_emitida& g = notasDeJunho(s, {7});
        Cursor& nf = s.sistema.dtm->tblNF_emitida;
        struct Caso {
            const char* antes;  // the cell Tab comes from
            const char* campo;
            const char* teclas;
            const char* fica;
        };
        const Caso casos[] = {
            {"TP_NF", "TP_SERIE_NF", "c", "C"},
            {"DT_EMIS_NF", "TP_NF", "nfss", "NFSS"},
            {"NR_NF", "IN_SIT_NF", "c", "C"},
            {"CD_CNPJ_CPF_TOM", "SG_ESTADO_NF", "sp", "SP"},
            {"VL_ISS_TOM", "CD_CNPJ_CPF_TOM", "11144477735", "11144477735"},
            {"TP_SERIE_NF", "NR_NF", "8", "8"},
        };
        for (const Caso& c : casos) {
            for (bool comTab : {true, false}) {
                const QByteArray onde = QByteArray(c.campo) + (comTab ? " with Tab" : " typed on");
                if (comTab) {
                    g.goToColumn(c.antes);
                    tecla(Qt::Key_F2);  // the editor of the cell before is open
                    QVERIFY2(editando(g), onde);
                    tecla(Qt::Key_Tab);
                } else {
                    g.goToColumn(c.campo);
                }
                QVERIFY2(g.currentField() == c.campo, onde);
                digita(c.teclas);
                tecla(Qt::Key_Tab);
                QVERIFY2(nf.inEdit(), onde);
                QVERIFY2(nf.asString(c.campo) == c.fica, onde + " holds " + QByteArray::fromStdString(nf.asString(c.campo)));
                tecla(Qt::Key_Escape);  // the next cell's editor
                tecla(Qt::Key_Escape);  // the row's changes
                QVERIFY2(!nf.inEdit(), onde);
            }
        }
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT TP_NF || TP_SERIE_NF || NR_NF FROM nf_emitida").asString(),
                 std::string("NFSA7"));
    }

    // A cell a rule refuses or warns about: the grid is in the rule's column
    // with the user's text in its open editor, and the next keys go there.
    void aRefusedCellOpensAgainWithWhatWasTyped() {
        struct Caso {
            const char* campo;
            const char* teclas;
            const char* mensagem;  // the start of the message
            const char* volta;     // the column the grid is in afterwards
            const char* noEditor;
            const char* corrige;  // typed next, then Tab
            const char* fica;     // what the field then holds
        };
        const Caso casos[] = {
            {"DT_EMIS_NF", "31", "Dia inválido!", "DT_EMIS_NF", "31", "14", "14/06/2006"},
            {"CD_CNPJ_CPF_TOM", "11222333000181", "O CNPJ/CPF do Tomador deve ser diferente", "CD_CNPJ_CPF_TOM",
             "11222333000181", "11144477735", "11144477735"},
            {"VL_NF", "abc", "'ABC' não é um valor numérico válido.", "VL_NF", "ABC", "250,00", "250"},
            // A series before the type: the type is asked for.
            {"TP_SERIE_NF", "a", "O Tipo da Nota Fiscal deve estar preenchido", "TP_NF", "", "nfs", "NFS"},
        };
        for (const Caso& c : casos) {
            Shell s;
            mostra(s);
            GradeNF_emitida& g = notasDeJunho(s);
            Cursor& nf = s.sistema.dtm->tblNF_emitida;
            g.insertRow();
            celula("15");
            g.goToColumn(c.campo);
            s.prompter().clear();
            digita(c.teclas);
            tecla(Qt::Key_Tab);
            const QByteArray caso(c.campo);
            QVERIFY2(!s.prompter().texts().empty() && s.prompter().texts().front().starts_with(c.mensagem),
                     caso + ": " + QByteArray::fromStdString(s.prompter().texts().empty() ? "" : s.prompter().texts().front()));
            QVERIFY2(g.currentField() == c.volta, caso + " is in " + QByteArray::fromStdString(g.currentField()));
            QVERIFY2(editando(g), caso);
            QVERIFY2(textoDoEditor() == u8(c.noEditor), caso + ": " + textoDoEditor().toUtf8());
            digita(c.corrige);
            tecla(Qt::Key_Tab);
            QVERIFY2(nf.inEdit(), caso);
            QString fica = QString::fromStdString(nf.asString(c.volta));
            if (nf.field(c.volta).isDate()) fica = QString::fromStdString(nf.field(c.volta).asDate()->display());
            QVERIFY2(fica == u8(c.fica), caso + " holds " + fica.toUtf8());
            // The type was not touched by keys meant for the refused cell.
            if (std::string(c.volta) != "TP_NF") QVERIFY2(nf.isNull("TP_NF"), caso);
        }
    }

    // With the real message boxes, the focus comes back to the grid after
    // OK, in the cell the rule names, so the next keys are not lost.
    void afterAMessageBoxTheFocusStaysInTheGrid() {
        QtPrompter tela;
        Shell s(&tela);
        mostra(s);
        FechaCaixas caixas;
        GradeNF_emitida& g = notasDeJunho(s, {7});
        Cursor& nf = s.sistema.dtm->tblNF_emitida;
        g.goToColumn("VL_NF");
        digita("abc");
        tecla(Qt::Key_Tab);
        QTRY_VERIFY(!caixas.textos.isEmpty());
        QTRY_VERIFY(focoNaGrade(g));
        QCOMPARE(g.currentField(), std::string("VL_NF"));
        digita("5");
        tecla(Qt::Key_Tab);
        QCOMPARE(nf.asDouble("VL_NF"), 5.0);
        tecla(Qt::Key_Escape);
        tecla(Qt::Key_Escape);

        // A warning without a column, from the documents grid: the base is
        // not the document's value.
        DadosFiscais& f = *s.principal->dadosFiscais;
        s.world.addDeclaredService(test::kDeclarantCnpj, test::kDeclarantCcm, "06/2006", "D", "0");
        f.ctrTabDocumentoFiscal->setCurrentWidget(f.doc.aba);
        QCoreApplication::processEvents();
        GradeDocumento_recebido& doc = *f.grdDocumento_recebido;
        doc.setFocus();
        doc.insertRow();
        caixas.textos.clear();
        for (const char* celulaDoc : {"10", "nfs", "a", "15", "1000,00", "90010"}) {
            celula(celulaDoc);
            // The code brings the "Simples" notice; the window is active again after it.
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QVERIFY(focoNaGrade(doc));
        }
        QCOMPARE(doc.currentField(), std::string("VL_BASE_DOC"));
        digita("333,33");
        tecla(Qt::Key_Tab);
        QTRY_VERIFY(caixas.textos.join('|').contains(u8("Valor da base de cálculo está diferente")));
        QTRY_VERIFY(focoNaGrade(doc));
        QCOMPARE(doc.currentField(), std::string("PC_ISS_RET"));
        QCOMPARE(s.sistema.dtm->tblDocumento_recebido.asDouble("VL_BASE_DOC"), 333.33);
    }

    void typingIntoAnEmptyGridStartsARow() {
        Shell s;
        mostra(s);
        GradeNF_emitida& g = notasDeJunho(s);
        QCOMPARE(g.model()->rowCount(), 0);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        digita("x");  // "Dia" takes digits only: no row for a letter
        QCOMPARE(g.model()->rowCount(), 0);
        digita("15");
        tecla(Qt::Key_Tab);
        Cursor& nf = s.sistema.dtm->tblNF_emitida;
        QCOMPARE(g.model()->rowCount(), 1);
        QVERIFY(nf.state() == CursorState::Insert);
        QCOMPARE(nf.field("DT_EMIS_NF").asDate()->display(), std::string("15/06/2006"));
        QCOMPARE(g.currentField(), std::string("TP_NF"));
    }

    // A paste longer than "Observação" is cut in the editor, where the user
    // sees it, to the 200 characters the field holds; tabs and line breaks
    // pasted become blanks there too (they would break the file's lines).
    void aCellTakesNoMoreThanItsFieldHolds() {
        Shell s;
        mostra(s);
        GradeNF_emitida& g = notasDeJunho(s, {7});
        g.goToColumn("DC_OBS_NF");
        tecla(Qt::Key_F2);
        QApplication::clipboard()->setText(QString(5000, QChar('x')));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(textoDoEditor().size(), 200);
        tecla(Qt::Key_Return);
        QTRY_VERIFY(!s.sistema.dtm->tblNF_emitida.inEdit());
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT length(DC_OBS_NF) FROM nf_emitida").asInt(), 200LL);

        g.goToColumn("DC_OBS_NF");
        tecla(Qt::Key_F2);
        QApplication::clipboard()->setText(u8("LINHA 1\r\nLINHA\t2\x01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(textoDoEditor(), u8("LINHA 1  LINHA 2 "));
        tecla(Qt::Key_Return);
        QTRY_VERIFY(!s.sistema.dtm->tblNF_emitida.inEdit());
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT DC_OBS_NF FROM nf_emitida").asString(), std::string("LINHA 1  LINHA 2"));
    }

    // Enter inside a deductions grid stores or takes the cell; the dialog's
    // default button is not pressed.
    void enterInADeductionGridKeepsTheDialogOpen() {
        Shell s;
        mostra(s);
        GradeNF_emitida& g = notasDeJunho(s, {7});
        const QModelIndex ded = g.model()->index(0, g.columnOf("VL_TOT_DED"));
        g.setCurrentIndex(ded);
        bool visto = false;
        test::quandoModal<TfrmDeducoes>([&visto](TfrmDeducoes* d) {
            RecordGrid* sub = d->grade(TipoDeducao::Subempreitada);
            // The dialog closes whatever happens, or a failed check would hold the test.
            auto fecha = qScopeGuard([d, sub] {
                sub->cancelRow();
                d->reject();
            });
            sub->setFocus();
            QCoreApplication::processEvents();
            tecla(Qt::Key_Return);  // no cell open
            QVERIFY(d->isVisible());
            sub->insertRow();
            digita("construtora");
            tecla(Qt::Key_Return);  // a cell open
            QVERIFY(d->isVisible());
            QCOMPARE(sub->view().asString("NM_RZSOC_DED"), std::string("CONSTRUTORA"));
            sub->cancelRow();
            // Ctrl+Tab leaves a grid, so OK is reached from the keyboard.
            auto* ok = d->findChild<QPushButton*>("btnOkDeducoes");
            for (int i = 0; i < 4 && QApplication::focusWidget() != ok; ++i) {
                QWidget* w = QApplication::focusWidget();
                QTest::keyClick(w, Qt::Key_Tab, qobject_cast<RecordGrid*>(w) ? Qt::ControlModifier : Qt::NoModifier);
            }
            visto = QApplication::focusWidget() == ok;
        });
        const QRect cell = g.visualRect(ded);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
        QTRY_VERIFY(visto);
    }

    // An invoice another program deleted while the month was open: typing
    // into its row says so, creates nothing and drops the stale rows.
    void aRowAnotherProgramDeletedIsNotWrittenBack() {
        Shell s;
        mostra(s);
        GradeNF_emitida& g = notasDeJunho(s, {7, 8, 9});
        QCOMPARE(g.model()->rowCount(), 3);
        s.world.dtm->DBZIM.run("DELETE FROM nf_emitida WHERE NR_NF IN (8, 9)");
        const QString gone = u8("Este registro foi excluído por outro programa.");

        g.setCurrentIndex(g.model()->index(1, g.columnOf("DC_OBS_NF")));
        s.prompter().clear();
        digita("x");
        tecla(Qt::Key_Return);
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{gone.toStdString()});
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT group_concat(NR_NF || DC_OBS_NF) FROM nf_emitida").asString(),
                 std::string("7VELHA"));
        QCOMPARE(g.model()->rowCount(), 1);
        QVERIFY(!s.sistema.dtm->tblNF_emitida.inEdit());

        // Ctrl+Delete on a stale row says the same, and deletes nothing else.
        s.world.dtm->DBZIM.run("DELETE FROM nf_emitida");
        s.prompter().clear();
        s.prompter().answer(true);
        g.setCurrentIndex(g.model()->index(0, 0));
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(s.prompter().texts().back(), gone.toStdString());
        QCOMPARE(g.model()->rowCount(), 0);
    }

    // In a large font too: the widths follow the font the titles are drawn in.
    void everyColumnTitleIsWhole() {
        const QFont antes = QApplication::font();
        QFont grande = antes;
        grande.setPointSize(18);
        QApplication::setFont(grande);
        auto volta = qScopeGuard([&] { QApplication::setFont(antes); });
        Shell s;
        mostra(s);
        GradeNF_emitida& g = notasDeJunho(s);
        QFont bold = g.horizontalHeader()->font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        for (int c = 0; c < g.model()->columnCount(); ++c) {
            const QString title = g.model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(g.columnWidth(c) >= fm.horizontalAdvance(title), title.toUtf8());
        }
    }
};

QTEST_MAIN(RecordGridTypingTest)
#include "record_grid_typing_test.moc"
