/*
 * Builds and wires the "Resumo" tab. Entering the tab refills the month list from the declarant at
 * the current row of tblDeclarante. Choosing a month looks up its regime and shows or hides the
 * two summary buttons through BotoesDoResumo. Each button builds its report under a wait cursor
 * and then hands it to visualiza, which tests can replace. The signal-connected handlers are
 * attached through connectGuarded, so errors they raise go through the guard.
 */
#include "reports/ui/summary_tab.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/startup.h"
#include "base/prompter.h"
#include "declarants/declarant_list.h"
#include "reports/summaries.h"
#include "reports/ui/report_preview.h"
#include "store/dtm.h"
#include "widgets/entry_combo.h"
#include "widgets/guard.h"
#include "widgets/help.h"
#include "widgets/ui_helpers.h"

namespace zim {

TabResumo::TabResumo(Sistema& sistema, QWidget* parent) : QWidget(parent), s_(sistema) {
    setObjectName("pnlResumo");
    cboMesIncidencia_res = new ListaComEntrada(this);
    cboMesIncidencia_res->setObjectName("cboMesIncidencia_res");
    cboMesIncidencia_res->setMinimumWidth(110);
    cboMesIncidencia_res->setToolTip(u("Selecione o mês de incidência"));
    btnIss_Devido = botao("btnIss_Devido", "ISS Devido", this);
    // Making "ISS Devido" the default button lets Enter trigger it.
    btnIss_Devido->setDefault(true);
    btnIss_Devido->setAutoDefault(true);
    btnIss_Retido = botao("btnIss_Retido", "ISS Retido por Terceiros", this);
    btnAjudaResumo = botao("btnAjudaResumo", "Ajuda", this);

    auto* grade = new QGridLayout(this);
    grade->addWidget(rotulo("Mês de incidência", this), 0, 0);
    grade->addWidget(cboMesIncidencia_res, 1, 0);
    grade->addWidget(btnIss_Devido, 1, 1);
    grade->addWidget(btnIss_Retido, 1, 2);
    grade->addWidget(btnAjudaResumo, 1, 4);
    grade->setColumnStretch(3, 1);
    grade->setRowStretch(2, 1);
    setTabOrder(cboMesIncidencia_res, btnIss_Devido);
    setTabOrder(btnIss_Devido, btnIss_Retido);
    setTabOrder(btnIss_Retido, btnAjudaResumo);

    visualiza = [this](const Relatorio& r) { VisualizaRelatorio(r, this); };
    // aoEntrar rebuilds the month list whenever the combo is entered, as entering the tab does.
    cboMesIncidencia_res->aoEntrar = [this] { cboMesIncidencia_resEnter(); };
    connectGuarded(cboMesIncidencia_res, &QComboBox::activated, this, [this] { cboMesIncidencia_resChange(); });
    connectGuarded(btnIss_Devido, &QPushButton::clicked, this, [this] { btnIss_DevidoClick(); });
    connectGuarded(btnIss_Retido, &QPushButton::clicked, this, [this] { btnIss_RetidoClick(); });
    LigaAjuda(btnAjudaResumo, this, 1021);
}

void TabResumo::entraNaAba() {
    // The list is rebuilt first so that the buttons then follow the month it ends up showing.
    cboMesIncidencia_resEnter();
    cboMesIncidencia_resChange();
}

void TabResumo::cboMesIncidencia_resEnter() {
    Cursor& dec = s_.dtm->tblDeclarante;
    // The combo's signals are blocked while it is cleared and refilled.
    QSignalBlocker b(cboMesIncidencia_res);
    cboMesIncidencia_res->clear();
    if (!dec.active() || dec.isEmpty()) return;
    const auto atual = s_.session.selection.MesIncidenciaAtual;
    const auto meses = MesesDaLista(*s_.dtm, dec.asString("CD_CNPJ_CPF_DEC"), dec.asString("CD_CCM_DEC"), atual);
    for (const Date& m : meses) cboMesIncidencia_res->addItem(qs(m.monthText()));
    // A month is preselected only when the first listed month is the session's current month;
    // otherwise nothing is chosen (index -1) and mesEscolhido returns nullopt.
    cboMesIncidencia_res->setCurrentIndex(!meses.empty() && atual && meses.front() == *atual ? 0 : -1);
}

std::optional<Date> TabResumo::mesEscolhido() const {
    if (cboMesIncidencia_res->currentIndex() < 0) return std::nullopt;
    // The month is read back by parsing the text shown in the combo.
    return Date::fromMonthText(ss(cboMesIncidencia_res->currentText()));
}

void TabResumo::mostraRetido(bool visivel) {
    btnIss_Retido->setVisible(visivel);
    btnIss_Retido->setEnabled(visivel);
}

void TabResumo::cboMesIncidencia_resChange() {
    Cursor& dec = s_.dtm->tblDeclarante;
    if (!dec.active() || dec.isEmpty()) return;
    // With no month chosen, regime stays nullopt and BotoesDoResumo decides the buttons for that
    // case.
    std::optional<std::string> regime;
    if (const auto mes = mesEscolhido())
        regime = RegimeDoMes(*s_.dtm, ChaveResumo{dec.asString("CD_CNPJ_CPF_DEC"), dec.asString("CD_CCM_DEC"), *mes});
    const BotoesResumo b = BotoesDoResumo(dec.asString("TP_DEC"), regime);
    btnIss_Devido->setVisible(b.devido);
    btnIss_Devido->setEnabled(b.devido);
    mostraRetido(b.retido);
}

void TabResumo::btnIss_DevidoClick() {
    const auto mes = mesEscolhido();
    if (!mes) return;
    Cursor& dec = s_.dtm->tblDeclarante;
    const ChaveResumo chave{dec.asString("CD_CNPJ_CPF_DEC"), dec.asString("CD_CCM_DEC"), *mes};
    std::optional<Relatorio> r;
    {
        CursorDeEspera espera;
        // The regime is checked first so that a missing row for the month shows the warning
        // through the prompter instead of the erro that ResumoIssDevido raises.
        if (!RegimeDoMes(*s_.dtm, chave)) {
            s_.session.prompter().error(MensagemSemDeclaracoes, "ATENÇÃO");
            return;
        }
        r = ResumoIssDevido(*s_.dtm, chave);
    }
    visualiza(*r);
}

void TabResumo::btnIss_RetidoClick() {
    const auto mes = mesEscolhido();
    if (!mes) return;
    Cursor& dec = s_.dtm->tblDeclarante;
    std::optional<Relatorio> r;
    {
        CursorDeEspera espera;
        // There is no regime pre-check here: a missing row shows up as the erro raised by
        // ResumoIssRetido, which leaves the handler before visualiza is called.
        r = ResumoIssRetido(*s_.dtm, ChaveResumo{dec.asString("CD_CNPJ_CPF_DEC"), dec.asString("CD_CCM_DEC"), *mes});
    }
    visualiza(*r);
}

}  // namespace zim
