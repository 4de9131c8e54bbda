// The consumed-ticket grid and the documents grid typed into as a user
// does: keys into cells, Tab from cell to cell, Enter to store; then
// "Calcular Imposto" of each sub-tab adds what was stored.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "declarants/ui/fiscal_tab.h"
#include "declarants/ui/month_dialogs.h"
#include "records/ui/document_grid.h"
#include "widgets/qt_prompter.h"
#include "support/grid_keys.h"
#include "support/ui_shell.h"

using namespace zim;
using test::celula;
using test::digita;
using test::Shell;
using test::tecla;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

constexpr const char* kCnpj = "11222333000181";
constexpr const char* kCcm = "12345679";

std::string armazenado(Shell& s, const std::string& sql) { return s.world.dtm->DBZIM.scalar(sql).asString(); }

QString total(const SubAbaFiscal& sub, int i) { return static_cast<QLineEdit*>(sub.totais[size_t(i)])->text(); }

// A new row through the grid's navigator, which leaves the grid on its "Dia".
void novaLinha(RecordGrid& g, const char* navegador) {
    g.parentWidget()->findChild<QWidget*>(navegador)->findChild<QToolButton*>("btnInsert")->click();
    QCoreApplication::processEvents();
    g.setFocus();
    QCoreApplication::processEvents();
}

}  // namespace

class TicketDocumentGridsTest : public QObject {
    Q_OBJECT
private slots:
    void aConsumedTicketAndADocumentTypedWithTheirTotals() {
        Shell s;
        s.principal->show();
        QApplication::setActiveWindow(s.principal.get());
        QVERIFY(QTest::qWaitForWindowActive(s.principal.get()));
        // June 2006 under the municipal micro-enterprise regime, 40% off the base;
        // the ticket service 12021 has rate 5.
        QVERIFY(s.world.updateReference());
        s.world.addDeclarant(kCnpj, kCcm, "1", "EMPRESA ALFA LTDA");
        s.world.addMonth(kCnpj, kCcm, "06/2006", "M", 40);
        s.world.addDeclaredService(kCnpj, kCcm, "06/2006", "I", "12021");
        s.world.addDeclaredService(kCnpj, kCcm, "06/2006", "D", "0");
        DadosFiscais& f = test::abreServicoDaSubAba(s, &DadosFiscais::ing, "12021");
        QApplication::setActiveWindow(s.principal.get());
        QCoreApplication::processEvents();

        // 100 tickets of 10,00 consumed on the 15th.
        RecordGrid& ing = *f.grdIngressoConsumido;
        QVERIFY(ing.isEnabled());
        novaLinha(ing, "dbnIngressoConsumido");
        QCOMPARE(ing.currentField(), std::string("DT_ING"));
        s.prompter().clear();
        celula("15");
        celula("1");
        celula("100");
        celula("t");
        celula("1x00");  // the letter is dropped
        celula("10,00");
        tecla(Qt::Key_Tab);  // "Alíq. (%)", the rules' own
        tecla(Qt::Key_Tab);  // "ISS Devido", calculated
        digita("sessao");
        tecla(Qt::Key_Return);
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{});
        QVERIFY(!s.sistema.dtm->tblIngressoConsumido.inEdit());
        QCOMPARE(armazenado(s, "SELECT TP_ING || '/' || DT_ING || '/' || NR_INI_ING || '-' || NR_FIM_ING || '/' || "
                               "IN_SIT_ING || '/' || QT_ING || '/' || VL_ING || '/' || PC_ISS_ING || '/' || "
                               "DC_OBS_ING FROM ingresso"),
                 std::string("C/2006-06-15/1-100/T/100/10.0/5.0/SESSAO"));
        QCOMPARE(ing.model()->index(0, ing.columnOf("VL_ISS_ING")).data().toString(), u8("30,00"));

        f.ing.btnCalcular->click();
        QCOMPARE(static_cast<QLabel*>(f.ing.totais[2])->text(), u8("Total de Imposto Devido  R$"));
        QCOMPARE(total(f.ing, 1), u8("600,00"));
        QCOMPARE(total(f.ing, 3), u8("30,00"));

        // A document of 1.000,00 with the collection code 90010 (rate 5),
        // retained on a base of 333,33: 16,6665 cut to 16,66.
        f.ctrTabDocumentoFiscal->setCurrentWidget(f.doc.aba);
        QCoreApplication::processEvents();
        // The consumed tickets' view closed with its sub-tab: their totals are gone.
        QCOMPARE(total(f.ing, 1), u8("0,00"));
        QCOMPARE(total(f.ing, 3), u8("0,00"));
        GradeDocumento_recebido& doc = *f.grdDocumento_recebido;
        QVERIFY(doc.isEnabled());
        novaLinha(doc, "dbnDocumento_recebido");
        QCOMPARE(doc.currentField(), std::string("DT_EMIS_DOC"));
        s.prompter().clear();
        celula("10");
        celula("nfs");
        celula("a");
        celula("15");
        celula("1000,00");
        celula("90010");  // the document's value becomes the base
        QCOMPARE(s.sistema.dtm->tblDocumento_recebido.asDouble("VL_BASE_DOC"), 1000.0);
        celula("333,33");
        tecla(Qt::Key_Tab);  // "Alíq. (%)"
        tecla(Qt::Key_Tab);  // "ISS Retido"
        celula("11444777000161");
        celula("zr");  // the municipality of the state ZR is proposed on entering its column
        tecla(Qt::Key_Tab);
        tecla(Qt::Key_Return);
        QVERIFY(!s.sistema.dtm->tblDocumento_recebido.inEdit());
        const std::vector<std::string> ditos = s.prompter().texts();
        QCOMPARE(ditos.size(), size_t(2));
        QVERIFY(ditos[0].starts_with("Quando o prestador for optante pelo Simples Nacional"));
        QVERIFY(ditos[1].starts_with("Valor da base de cálculo está diferente do valor do documento."));
        QCOMPARE(armazenado(s, "SELECT DT_EMIS_DOC || '/' || TP_DOC || '/' || TP_SERIE_DOC || '/' || NR_DOC || '/' || "
                               "VL_DOC || '/' || NR_SERV_DOC || '/' || VL_BASE_DOC || '/' || PC_ISS_RET || '/' || "
                               "CD_CNPJ_CPF_PRES || '/' || SG_ESTADO_DOC || '/' || NM_MUNI_DOC || '/' || DT_MES "
                               "FROM documento_recebido"),
                 std::string("2006-06-10/NFS/A/15/1000.0/90010/333.33/5.0/11444777000161/ZR/ÁGUA ROXA/2006-06-01"));
        QCOMPARE(doc.model()->index(0, doc.columnOf("VL_ISS_RET")).data().toString(), u8("16,66"));

        s.prompter().clear();
        f.doc.btnCalcular->click();
        QCOMPARE(s.prompter().texts(),
                 std::vector<std::string>{"Quando houver serviço tomado de prestador optante pelo Simples Nacional, "
                                          "desconsidere o cálculo do imposto realizado automaticamente pelo sistema."});
        QCOMPARE(s.prompter().entries().front().caption, std::string("Optante pelo simples"));
        QCOMPARE(total(f.doc, 1), u8("333,33"));
        QCOMPARE(total(f.doc, 3), u8("16,66"));
    }

    // The "..." of "Cód. de Recolhimento" opens the code dialog; choosing a
    // code brings the Simples notice over it. Once both are closed the
    // typing goes on in the grid, on that cell.
    void theFocusComesBackToTheCellAfterTheCodeDialogAndItsNotice() {
        QtPrompter tela;
        Shell s(&tela);
        s.principal->show();
        QVERIFY(s.world.updateReference());
        s.world.addDeclarant(kCnpj, kCcm, "1", "EMPRESA ALFA LTDA");
        s.world.addMonth(kCnpj, kCcm, "06/2006");
        s.world.addDeclaredService(kCnpj, kCcm, "06/2006", "D", "0");
        DadosFiscais& f = test::abreMesDoDeclarante(s);
        f.ctrTabDocumentoFiscal->setCurrentWidget(f.doc.aba);
        QApplication::setActiveWindow(s.principal.get());
        QVERIFY(QTest::qWaitForWindowActive(s.principal.get()));
        GradeDocumento_recebido& doc = *f.grdDocumento_recebido;
        novaLinha(doc, "dbnDocumento_recebido");
        for (const char* t : {"10", "nfs", "a", "15", "1000,00"}) celula(t);
        QCOMPARE(doc.currentField(), std::string("NR_SERV_DOC"));

        QStringList vistos;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfrmDeclararServicos*>(QApplication::activeModalWidget());
            if (!d) return;
            vistos << d->windowTitle();
            QTimer::singleShot(0, [&] {  // the notice, over the dialog
                QWidget* aviso = QApplication::activeModalWidget();
                if (!aviso || aviso == d) return;
                vistos << aviso->windowTitle();
                QTest::keyClick(aviso, Qt::Key_Return);
            });
            QTest::keyClicks(d->edtFiltrarCodigo, "90010");
            QTest::keyClick(d->edtFiltrarCodigo, Qt::Key_Return);
            if (d->isVisible()) d->btnCancelaServico->click();
        });
        tecla(Qt::Key_F2);
        // The window system gives the window back its activation as the
        // dialog closes (the offscreen platform does not).
        QApplication::setActiveWindow(s.principal.get());
        QVERIFY(QTest::qWaitForWindowActive(s.principal.get()));
        QCOMPARE(vistos, (QStringList{u8("Selecione código"), u8("Optante pelo simples")}));
        QCOMPARE(s.sistema.dtm->tblDocumento_recebido.asString("NR_SERV_DOC"), std::string("90010"));
        QWidget* foco = QApplication::focusWidget();
        QVERIFY2(foco == &doc || doc.isAncestorOf(foco), foco ? foco->metaObject()->className() : "nenhum");
        QCOMPARE(doc.currentField(), std::string("NR_SERV_DOC"));
    }
};

QTEST_MAIN(TicketDocumentGridsTest)
#include "ticket_document_grids_test.moc"
