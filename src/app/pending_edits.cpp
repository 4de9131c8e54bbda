/*
 * Runs a guard before the user leaves the data being edited. An open edit of the declarant
 * register stops it at once. Each other view still in edit is posted in a fixed order, and the
 * first post that throws is reported with its message and tab.
 */
#include "app/pending_edits.h"

#include <exception>
#include <string>

#include "base/prompter.h"
#include "base/session.h"
#include "store/dtm.h"

namespace zim {

namespace {

const char* const kFiscal =
    "Dados Fiscais foram inseridos ou modificados.\rConfirme ou cancele as alterações.";

// One view to post, the message shown if its post throws, and the tab and sub-tab to bring
// forward. The view is held by reference, so a step must not outlive the data module.
struct GuardStep {
    Cursor& view;
    const char* message;
    const char* tab;     // empty: no tab is brought forward
    const char* subTab;
};

// Posts the view; on a refusal the record's own message comes first, then
// the guard's, and the window is asked to show where the edit is.
bool storeOrReport(AppSession& session, const GuardStep& step) {
    // A view that is closed or not in edit needs nothing and never stops the guard.
    if (!step.view.active() || !step.view.inEdit()) return false;
    try {
        step.view.post();
        // A post that succeeds returns false, so the loop goes on to the next view.
        return false;
    } catch (const std::exception& e) {
        session.prompter().error(e.what());
        session.prompter().error(step.message);
        if (*step.tab) session.showTab(step.tab, step.subTab);
        return true;
    }
}

}  // namespace

bool AlteracoesPendentes(Tdtm& dtm) {
    AppSession& session = dtm.session;
    if (dtm.tblDeclarante.active() && dtm.tblDeclarante.inEdit()) {
        session.prompter().error(
            "Dados Cadastrais foram inseridos ou modificados.\rConfirme ou cancele as alterações.");
        session.showTab("tabCadastro");
        return true;
    }
    // The order matters. Views are posted from top to bottom and the loop stops at the first
    // refusal, so the views after it stay in edit. The service declaration brings no tab forward.
    const GuardStep steps[] = {
        {dtm.tblDeclaracao_Servico, kFiscal, "", ""},
        {dtm.tblDado_Fiscal, kFiscal, "tabDadosFiscais", ""},
        {dtm.tblNF_emitida, "Dados de Nota Fiscal foram inseridos ou modificados.\rConfirme ou cancele as alterações.",
         "tabDadosFiscais", "tabNF_Emitida"},
        {dtm.tblIngressoChancelado,
         "Dados de Ingressos chancelados foram inseridos ou modificados.\rConfirme ou cancele as alterações.",
         "tabDadosFiscais", "tabBilhetes"},
        {dtm.tblIngressoConsumido,
         "Dados de Ingressos consumidos foram inseridos ou modificados.\rConfirme ou cancele as alterações.",
         "tabDadosFiscais", "tabBilhetes"},
        {dtm.tblDocumento_recebido,
         "Dados de Documento relativos a Serviços Tomados foram inseridos ou modificados.\rConfirme ou cancele as "
         "alterações.",
         "tabDadosFiscais", "tabDocumentoRecebido"},
    };
    for (const auto& step : steps)
        if (storeOrReport(session, step)) return true;
    return false;
}

}  // namespace zim
