// The table model over a view, checked by Qt's own model tester while the
// view changes under it in every way a grid meets: rows typed, stored,
// moved by an edit, dropped, deleted, a master moving, a refusal while typing.
#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include "base/errors.h"
#include "support/fixture.h"
#include "widgets/cursor_model.h"

namespace {

using zim::Cursor;
using zim::CursorTableModel;

const std::string CNPJ = "11222333000181";
const std::string CCM = "12345678";

// Refuses a value of "999" typed as the invoice number.
struct RefuseNumber : zim::CursorRules {
    void validate(Cursor& c, const std::string& field) override {
        if (field == "NR_NF" && c.asInt("NR_NF") == 999) throw zim::erro("Número recusado");
    }
};

void fill(Cursor& nf, int number, unsigned day) {
    nf.set("TP_NF", "NFS");
    nf.set("TP_SERIE_NF", "A");
    nf.set("NR_NF", number);
    nf.set("IN_SIT_NF", "N");
    nf.set("DT_EMIS_NF", zim::Date(2006, 3, day));
    nf.set("VL_NF", 100.0);
    nf.set("PC_ISS_NF", 5.0);
    nf.set("VL_ISS_TOM", 0.0);
}

QStringList column(const CursorTableModel& m, int c) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, c)).toString();
    return out;
}

}  // namespace

class CursorModelTest : public QObject {
    Q_OBJECT

private slots:
    void followsEveryChangeOfTheViewUnderTheModelTester() {
        zim::test::ZimWorld w{zim::test::ModuleRules::None};
        w.addDeclarant(CNPJ, CCM);
        w.addMonth(CNPJ, CCM, "03/2006");
        w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "01011");
        w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "02011");
        zim::Tdtm& d = *w.dtm;
        d.tblDeclaracao_Servico.open();
        d.tblDado_Fiscal.open();
        Cursor& nf = d.tblNF_emitida;
        nf.open();

        CursorTableModel model(nf, {{.title = "Dia", .field = "DT_EMIS_NF", .width = 70},
                                    {.title = "Número", .field = "NR_NF", .width = 60},
                                    {.title = "Valor", .field = "VL_NF", .width = 90}});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTableView view;
        zim::mostraNaGrade(&view, &model);
        view.show();

        for (auto [number, day] : {std::pair{3, 20u}, {1, 5u}, {2, 12u}}) {
            nf.append();
            fill(nf, number, day);
            nf.post();
        }
        QCOMPARE(column(model, 1), (QStringList{"1", "2", "3"}));
        QCOMPARE(column(model, 0).first(), QString("05/03/2006"));
        QCOMPARE(column(model, 2).first(), QString("100,00"));

        // A row being typed shows where it is typed, and goes to its place when stored.
        nf.first();
        nf.insert();
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(model.setData(model.index(0, 1), "4"));
        fill(nf, 4, 28);
        nf.post();
        QCOMPARE(column(model, 1), (QStringList{"1", "2", "3", "4"}));

        // Typing into another row stores nothing until the row is left; the
        // edit that moves it in the order moves it in the model.
        QVERIFY(model.setData(model.index(0, 0), "25/03/2006"));
        QCOMPARE(nf.state(), zim::CursorState::Edit);
        model.makeCurrent(1);
        QCOMPARE(column(model, 1), (QStringList{"2", "3", "1", "4"}));

        // A refusal goes to the handler and the cell keeps the stored value.
        RefuseNumber rule;
        nf.addRules(&rule);
        std::string refused;
        model.onRefusal = [&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const zim::erro& x) {
                refused = x.what();
            }
        };
        QVERIFY(!model.setData(model.index(0, 1), "999"));
        QCOMPARE(refused, std::string("Número recusado"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("2"));

        nf.cancel();
        nf.insert();
        nf.cancel();
        nf.first();
        nf.remove();
        QCOMPARE(column(model, 1), (QStringList{"3", "1", "4"}));

        // The master moves: the model shows the other service's rows (none).
        d.tblDado_Fiscal.next();
        QCOMPARE(model.rowCount(), 0);
        d.tblDado_Fiscal.first();
        QCOMPARE(model.rowCount(), 3);
        nf.close();
        QCOMPARE(model.rowCount(), 0);
    }

    void aLargeViewIsShownWithoutReadingEveryRow() {
        zim::test::ZimWorld w{zim::test::ModuleRules::None};
        w.dtm->DBZIM.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO servico (NR_SERV, DC_SERV, TP_SERV, NR_SERV_RECOL) "
            "SELECT printf('%05d', i), 'SERVIÇO ' || i, 'M', '0' FROM n");
        Cursor c(w.dtm->DBZIM, zim::tableDef("servico"), "tblServicos");
        c.open();
        std::int64_t reads = 0;
        sqlite3_trace_v2(
            w.dtm->DBZIM.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* n, void*, void*) {
                ++*static_cast<std::int64_t*>(n);
                return 0;
            },
            &reads);
        CursorTableModel model(c, {{.title = "Código", .field = "NR_SERV"}, {.title = "Descrição", .field = "DC_SERV"}});
        QTableView view;
        view.resize(400, 300);
        zim::mostraNaGrade(&view, &model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Every row is there from the start, so the scroll bar tells where the
        // grid is in the whole view; only the rows in sight are read.
        QCOMPARE(model.rowCount(), 20000);
        QVERIFY(!c.allRowsRead());
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        const int shown = view.rowAt(0);
        QVERIFY2(shown > 9000 && shown < 11000, qPrintable(QString::number(shown)));
        QCOMPARE(model.data(model.index(shown, 0)).toString(), QString::asprintf("%05d", shown + 1));
        QVERIFY(!c.allRowsRead());
        // Ctrl+End goes to the real last row.
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.currentIndex().row(), 19999);
        QCOMPARE(model.data(model.index(19999, 0)).toString(), QString("20000"));
        QVERIFY2(reads < 200, qPrintable(QString("%1 statements to show two screens").arg(reads)));
        sqlite3_trace_v2(w.dtm->DBZIM.handle(), 0, nullptr, nullptr);
    }
};

QTEST_MAIN(CursorModelTest)
#include "cursor_model_test.moc"
