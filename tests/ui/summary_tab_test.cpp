// The "Resumo" tab: its month list, the buttons that follow the
// qualification and the month's regime, and the reports its buttons hand to
// the preview.
#include <QtTest>

#include "reports/report.h"
#include "reports/ui/summary_tab.h"
#include "support/ui_shell.h"
#include "widgets/entry_combo.h"

using namespace zim;

namespace {

// These identifiers are passed to every `s.world` call in the first test. Only the first test uses
// them; the second creates its own declarant.
const char* const CNPJ = "11222333000181";
const char* const CCM = "12345679";

// The declarant opened and the Resumo tab entered; the reports it shows are
// kept instead of previewed.
TabResumo& abreResumo(test::Shell& s, std::vector<Relatorio>& mostrados) {
    test::abreDeclaranteDaLista(s);
    QApplication::setActiveWindow(s.principal.get());
    TabResumo& t = *s.principal->resumo;
    // Reports are collected here instead of being previewed. The lambda holds `mostrados` by
    // reference, so the vector must outlive every click made through the returned tab.
    t.visualiza = [&mostrados](const Relatorio& r) { mostrados.push_back(r); };
    s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabResumo);
    return t;
}

void escolheMes(TabResumo& t, const QString& mes) {
    // The enter handler runs first and fills the list. The change handler then reacts to the text
    // just set, in the same order a user entering and picking from the combo would cause.
    t.cboMesIncidencia_resEnter();
    t.cboMesIncidencia_res->setCurrentText(mes);
    t.cboMesIncidencia_resChange();
}

// The identification pairs are searched before the totals, and the first matching label wins. A
// missing label yields "<ausente>", so the comparison fails with a visible value instead of
// matching an empty string.
std::string valorDe(const Relatorio& r, const std::string& rotulo) {
    for (const auto& [l, v] : r.identificacao)
        if (l == rotulo) return v;
    for (const auto& [l, v] : r.totais)
        if (l == rotulo) return v;
    return "<ausente>";
}

}  // namespace

class SummaryTabTest : public QObject {
    Q_OBJECT
private slots:
    void monthsRegimesAndTheTwoReports() {
        test::Shell s;
        QVERIFY(s.world.updateReference());
        s.world.addDeclarant(CNPJ, CCM, "1", "EMPRESA RESUMO LTDA");
        // The two months carry different regime letters. The checks below show that 03/2006 ("F")
        // hides and disables the retained-ISS button, while 04/2006 ("N") shows it.
        s.world.addMonth(CNPJ, CCM, "03/2006", "F");
        s.world.addMonth(CNPJ, CCM, "04/2006", "N");
        s.world.ensureInvoice(CNPJ, CCM, "NFS", "A", 1, "04/2006", "01011");
        // The update has no WHERE clause, so every invoice row changes; only one exists. A value
        // of 1000 at rate 2 gives 1000 × 2 / 100 = 20, which is shown as "20,00" in the ISS Devido
        // total.
        s.world.dtm->DBZIM.run("UPDATE nf_emitida SET VL_NF = 1000, PC_ISS_NF = 2, VL_ISS_TOM = 0, IN_SIT_NF = 'T'");
        std::vector<Relatorio> mostrados;
        TabResumo& t = abreResumo(s, mostrados);

        // Entering the tab lists the months newest first, none chosen: the
        // button does nothing.
        QCOMPARE(t.cboMesIncidencia_res->count(), 2);
        QCOMPARE(t.cboMesIncidencia_res->itemText(0), QString("04/2006"));
        QCOMPARE(t.cboMesIncidencia_res->currentIndex(), -1);
        // No month is chosen yet, so the click must add no report.
        t.btnIss_Devido->click();
        QVERIFY(mostrados.empty());

        escolheMes(t, "03/2006");
        QVERIFY(t.btnIss_Devido->isEnabled());
        QVERIFY(!t.btnIss_Retido->isEnabled());
        QVERIFY(t.btnIss_Retido->isHidden());
        escolheMes(t, "04/2006");
        QVERIFY(t.btnIss_Retido->isEnabled());
        QVERIFY(!t.btnIss_Retido->isHidden());

        t.btnIss_Devido->click();
        t.btnIss_Retido->click();
        QCOMPARE(int(mostrados.size()), 2);
        QCOMPARE(mostrados[0].titulo, std::string("ISS Devido"));
        QCOMPARE(valorDe(mostrados[0], "Mês de incidência:"), std::string("04/2006"));
        QCOMPARE(valorDe(mostrados[0], "Total do ISS Devido"), std::string("20,00"));
        QCOMPARE(mostrados[1].titulo, std::string("ISS Retido por Terceiros"));

        // The month deleted elsewhere after the list was built.
        for (const char* t : {"nf_emitida", "dado_fiscal", "declaracao_servico"})
            s.world.dtm->DBZIM.run(std::string("DELETE FROM ") + t + " WHERE DT_MES = '2006-04-01'");
        // With the data gone, the click adds no third report and leaves a warning in the prompter
        // instead.
        t.btnIss_Devido->click();
        QCOMPARE(int(mostrados.size()), 2);
        QVERIFY(!s.prompter().entries().empty());
        QCOMPARE(s.prompter().entries().back().text, std::string("Não há declarações para este declarante!"));
        QCOMPARE(s.prompter().entries().back().caption, std::string("ATENÇÃO"));
    }

    void aPrivatePersonSeesOnlyTheIssDue() {
        test::Shell s;
        QVERIFY(s.world.updateReference());
        // This declarant has type "4", an 11-digit CPF and the CCM "0". Its report formats the CPF
        // with dots and a dash and shows the CCM as empty.
        s.world.addDeclarant("52998224725", "0", "4", "FULANO DE TAL");
        s.world.addMonth("52998224725", "0", "04/2006", "N");
        std::vector<Relatorio> mostrados;
        TabResumo& t = abreResumo(s, mostrados);
        escolheMes(t, "04/2006");
        QVERIFY(!t.btnIss_Devido->isHidden());
        QVERIFY(t.btnIss_Retido->isHidden());
        t.btnIss_Devido->click();
        QCOMPARE(int(mostrados.size()), 1);
        QCOMPARE(valorDe(mostrados[0], "CPF:"), std::string("529.982.247-25"));
        QCOMPARE(valorDe(mostrados[0], "CCM:"), std::string(""));
    }
};

QTEST_MAIN(SummaryTabTest)
#include "summary_tab_test.moc"
