/*
 * Builds every secondary window at start-up and wires the callbacks that link them, then gives the
 * filled Janelas to the main window. CriaJanelas creates each window with the main window as
 * parent, and makes any window that another takes by reference first. It also installs callbacks:
 * printing from the analysis window opens a report preview, and a finished transmission reloads
 * the main window's start page. DialogosDaAbaFiscalDe then copies the fiscal tab's dialogs out of
 * that filled Janelas, so it must run after CriaJanelas.
 */
#include "shell/windows.h"

#include "interchange/ui/import_window.h"
#include "transmission/ui/selection_window.h"
#include "transmission/ui/transmission_window.h"

#include "app/startup.h"
#include "shell/about_dialog.h"
#include "declarants/ui/declarant_list_dialog.h"
#include "declarants/ui/deletion_progress.h"
#include "declarants/ui/fiscal_tab.h"
#include "declarants/ui/month_dialogs.h"
#include "declarants/ui/services_dialog.h"
#include "declaration/ui/analysis_window.h"
#include "declaration/ui/folder_dialog.h"
#include "declaration/ui/generation_dialog.h"
#include "domain/ui/model_list_dialog.h"
#include "records/ui/ticket_exemption_dialog.h"
#include "records/ui/complement_dialogs.h"
#include "records/ui/regime_dialog.h"
#include "reports/month_report.h"
#include "reports/ui/report_preview.h"
#include "shell/main_window.h"
#include "widgets/notice_windows.h"

namespace zim {

DialogosDaAbaFiscal DialogosDaAbaFiscalDe(const Janelas& j, Sistema& sistema) {
    DialogosDaAbaFiscal d;
    d.frmMensagem1 = j.frmMensagem1;
    d.frmMensagem2 = j.frmMensagem2;
    d.frmMensagem3 = j.frmMensagem3;
    d.frmDeclararIncidencia = j.frmDeclararIncidencia;
    d.frmDeclararServicos = j.frmDeclararServicos;
    d.frmExclusao = j.frmExclusao;
    d.frmRegime = j.frmRegime;
    d.frmIsenBilhetes = j.frmIsenBilhetes;
    // The window pointer is copied when this runs, so a Janelas not yet filled by CriaJanelas
    // leaves a null here. Sistema is captured by reference and must outlive the returned dialogs.
    // The analysis reads through dtmClone, not dtm.
    d.analisaMes = [janela = j.frmAnaliseDeclaracao, &sistema](const std::string& cnpjCpf, const std::string& ccm,
                                                                const Date& mes) {
        AnalisaIncidenciaNaJanela(*janela, *sistema.dtmClone, cnpjCpf, ccm, mes);
    };
    return d;
}

void CriaJanelas(TfrmPrincipal& principal, Sistema& sistema, Janelas& j) {
    j.frmPrincipal = &principal;
    j.frmMensagem1 = new TfrmMensagem1(sistema.session, &principal);
    j.frmSobre = new TfrmSobre(&principal);
    j.frmMensagem2 = new TfrmMensagem2(&principal);
    j.frmMensagem3 = new TfrmMensagem3(&principal);
    j.frmServicos = new TfrmServicos(*sistema.dtm, sistema.session.prompter(), &principal);
    j.frmExclusao = new TfrmExclusao(&principal);
    // Takes the deletion-progress window by reference, so frmExclusao has to be created first.
    j.frmListaDeclarante = new TfrmListaDeclarante(sistema, *j.frmExclusao, &principal);
    j.frmDeclararIncidencia = new TfrmDeclararIncidencia(sistema, &principal);
    j.frmDeclararServicos = new TfrmDeclararServicos(sistema, &principal);
    j.frmTipos_Docto_Fiscal = new TfrmTipos_Docto_Fiscal(*sistema.dtm, &principal);
    j.frmRegime = new TfrmRegime(*sistema.dtm, &principal);
    j.frmIsenBilhetes = new TfrmIsenBilhetes(*sistema.dtm, &principal);
    j.frmCupomFiscal = new TfrmCupomFiscal(*sistema.dtm, &principal);
    j.frmNFExtraviada = new TfrmNFExtraviada(*sistema.dtm, &principal);
    j.frmAlvara = new TfrmAlvara(*sistema.dtm, &principal);
    j.frmNF_Complemento = new TfrmNF_Complemento(*sistema.dtm, &principal);
    j.frmAnaliseDeclaracao = new TfrmAnaliseDeclaracao(&principal);
    // The report is built from DBZIM for the analysed month's cnpjCpf, ccm and mes, and previewed
    // with the analysis window as its parent.
    j.frmAnaliseDeclaracao->imprime = [&sistema, janela = j.frmAnaliseDeclaracao](
                                          const MesAnalisado& m, const std::vector<std::string>& linhas) {
        VisualizaRelatorio(RelatorioDaAnalise(sistema.dtm->DBZIM, {m.cnpjCpf, m.ccm, m.mes}, linhas), janela);
    };
    j.frmSelecionaDir = new TfrmSelecionaDir(&principal);
    // Holds references to the declarant list, folder dialog and analysis window, so all three must
    // be created first.
    j.frmGeracaoDeclaracao =
        new TfrmGeracaoDeclaracao(sistema, *j.frmListaDeclarante, *j.frmSelecionaDir, *j.frmAnaliseDeclaracao, &principal);
    j.frmTransmitirDeclaracao = new TfrmTransmitirDeclaracao(sistema, principal.configuracao(), &principal);
    j.frmTransmitirDeclaracao->paginaInicialAtualizada = [&principal] { principal.recarregaPaginaInicial(); };
    // Needs the transmission window created on the line before.
    j.frmSeleciona_Arquivos = new TfrmSeleciona_Arquivos(sistema, *j.frmTransmitirDeclaracao, &principal);
    j.frmImportacao = new TfrmImportacao(sistema, &principal);
    // The main window keeps a pointer to j, so j must outlive its use there.
    principal.setJanelas(&j);
}

}  // namespace zim
