#pragma once
// Every window of the program, created once at start-up in a fixed order
// and living until the program ends; dialogs are shown modally on demand.
// The windows are children of the main window, which deletes them.
namespace zim {

struct Sistema;
class TfrmPrincipal;
class TfrmMensagem1;
class TfrmMensagem2;
class TfrmMensagem3;
class TfrmSobre;
class TfrmServicos;
class TfrmListaDeclarante;
class TfrmExclusao;
class TfrmDeclararIncidencia;
class TfrmDeclararServicos;
class TfrmTipos_Docto_Fiscal;
class TfrmRegime;
class TfrmIsenBilhetes;
class TfrmCupomFiscal;
class TfrmNFExtraviada;
class TfrmAlvara;
class TfrmNF_Complemento;
class TfrmAnaliseDeclaracao;
class TfrmSelecionaDir;
class TfrmGeracaoDeclaracao;
class TfrmTransmitirDeclaracao;
class TfrmSeleciona_Arquivos;
class TfrmImportacao;

struct Janelas {
    TfrmPrincipal* frmPrincipal = nullptr;
    TfrmMensagem1* frmMensagem1 = nullptr;
    TfrmSobre* frmSobre = nullptr;
    TfrmMensagem2* frmMensagem2 = nullptr;
    TfrmMensagem3* frmMensagem3 = nullptr;
    TfrmServicos* frmServicos = nullptr;
    TfrmExclusao* frmExclusao = nullptr;
    TfrmListaDeclarante* frmListaDeclarante = nullptr;
    TfrmDeclararIncidencia* frmDeclararIncidencia = nullptr;
    TfrmDeclararServicos* frmDeclararServicos = nullptr;
    TfrmTipos_Docto_Fiscal* frmTipos_Docto_Fiscal = nullptr;
    TfrmRegime* frmRegime = nullptr;
    TfrmIsenBilhetes* frmIsenBilhetes = nullptr;
    TfrmCupomFiscal* frmCupomFiscal = nullptr;
    TfrmNFExtraviada* frmNFExtraviada = nullptr;
    TfrmAlvara* frmAlvara = nullptr;
    TfrmNF_Complemento* frmNF_Complemento = nullptr;
    TfrmAnaliseDeclaracao* frmAnaliseDeclaracao = nullptr;
    TfrmSelecionaDir* frmSelecionaDir = nullptr;
    TfrmGeracaoDeclaracao* frmGeracaoDeclaracao = nullptr;
    TfrmTransmitirDeclaracao* frmTransmitirDeclaracao = nullptr;
    TfrmSeleciona_Arquivos* frmSeleciona_Arquivos = nullptr;
    TfrmImportacao* frmImportacao = nullptr;
};

struct DialogosDaAbaFiscal;

// The dialogs of the fiscal tab, the month analysis among them.
DialogosDaAbaFiscal DialogosDaAbaFiscalDe(const Janelas& janelas, Sistema& sistema);

// Creates the windows that follow the main window and the data modules, in
// the order of creation, and hands them to the main window.
void CriaJanelas(TfrmPrincipal& principal, Sistema& sistema, Janelas& janelas);

}  // namespace zim
