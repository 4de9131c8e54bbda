#pragma once
// The content of the tab "Dados Fiscais": the month list and its buttons,
// the month's regime, and the three sub-tabs of document families with their
// declared services and flags. The document grids themselves are placed here
// and filled by the record windows.
#include <QComboBox>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "base/date.h"
#include "base/session.h"
#include "store/cursor.h"
#include "widgets/entry_combo.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace zim {

struct Sistema;
struct TotaisDocumentos;
class GradeNF_emitida;
class RecordGrid;
class GradeDocumento_recebido;
class TfrmMensagem1;
class TfrmMensagem2;
class TfrmMensagem3;
class TfrmDeclararIncidencia;
class TfrmDeclararServicos;
class TfrmExclusao;
class TfrmRegime;
class TfrmIsenBilhetes;

// The dialogs the tab opens, created once by the program's window set. The
// month analysis belongs to a layer above this one: the tab asks for it
// through `analisaMes`.
struct DialogosDaAbaFiscal {
    TfrmMensagem1* frmMensagem1 = nullptr;
    TfrmMensagem2* frmMensagem2 = nullptr;
    TfrmMensagem3* frmMensagem3 = nullptr;
    TfrmDeclararIncidencia* frmDeclararIncidencia = nullptr;
    TfrmDeclararServicos* frmDeclararServicos = nullptr;
    TfrmExclusao* frmExclusao = nullptr;
    TfrmRegime* frmRegime = nullptr;
    TfrmIsenBilhetes* frmIsenBilhetes = nullptr;
    std::function<void(const std::string& cnpjCpf, const std::string& ccm, const Date& mes)> analisaMes;
};

// The widgets of one document sub-tab.
struct SubAbaFiscal {
    QWidget* aba = nullptr;
    ListaComEntrada* cboServico = nullptr;  // none on the documents sub-tab
    QPushButton* btnDeclararServico = nullptr;
    QPushButton* btnExcluir = nullptr;
    QGroupBox* grpCaract = nullptr;
    QCheckBox* chkIN_MOV_DF = nullptr;
    QCheckBox* chkIN_REG_ESTIM = nullptr;
    QCheckBox* chkIN_DISP_DOC = nullptr;
    QPushButton* btnRegimeEspecial = nullptr;  // "Regime Especial e Isenções" / "Isenções"
    std::vector<QTableView*> grades;
    std::vector<QWidget*> navegadores;
    QPushButton* btnCalcular = nullptr;
    QPushButton* btnComplemento = nullptr;  // invoices only
    std::vector<QWidget*> totais;           // total labels and boxes
    QLabel* setacima = nullptr;
    QLabel* setabaixo = nullptr;
    QPushButton* btnAjuda = nullptr;  // btnAjudaNFE, btnAjudaING, btnAjudaDOC
};

class DadosFiscais : public QWidget {
    Q_OBJECT
public:
    DadosFiscais(Sistema& sistema, DialogosDaAbaFiscal dialogos, QWidget* parent);

    std::function<void(const QString&)> mostraDica;  // status bar
    // The top-level tab routine, which the month choice runs again.
    std::function<void()> ctrTabDeclaracaoChange;

    // The fiscal tab became the active one (the main window's tab routine).
    void entraNaAba();

    // Sections of the tab's behaviour, named after their handlers.
    void btnDeclararIncidenciaClick();
    void cboMesIncidenciaEnter();
    void cboMesIncidenciaChange();
    void ctrTabDocumentoFiscalChange();
    void ComboServicoEnter(SubAbaFiscal& sub);
    void cboServicoDeclaradoChange();
    void cboServicoDeclaradoIngressoChange();
    void ButtonDeclararServicoClick(SubAbaFiscal& sub);
    void rdbTP_REG_DSChange();
    void rdbTP_REG_DSClick(const std::string& regime);
    void cboPC_RED_ISSExit();
    void btnExcluirServicoDeclaradoClick();
    void btnExcluirServicoIngressoClick();
    void btnExcluirServicoDoctosClick();
    void btnExcluirMesIncidenciaClick();
    void btnAnaliseMesIncidenciaClick();
    void ampliaSubAbas(bool ampliar);

    ListaComEntrada* cboMesIncidencia;
    QPushButton* btnExcluirMesIncidencia;
    QPushButton* btnAnaliseMesIncidencia;
    QPushButton* btnDeclararIncidencia;
    QWidget* pnlRegime;
    QGroupBox* rdbTP_REG_DS;
    std::map<std::string, QRadioButton*> opcoesTP_REG_DS;
    QComboBox* cboPC_RED_ISS;
    QPushButton* btnAjudaDadosFiscais;
    QTabWidget* ctrTabDocumentoFiscal;
    SubAbaFiscal nf, ing, doc;
    GradeNF_emitida* grdNF_emitida = nullptr;
    RecordGrid* grdIngressoChancelado = nullptr;
    RecordGrid* grdIngressoConsumido = nullptr;
    GradeDocumento_recebido* grdDocumento_recebido = nullptr;

private:
    void criaCabecalho();
    void criaRegime();
    void criaSubAbas();
    SubAbaFiscal criaSubAba(const char* nome, const char* legenda, const char* familia, int topicoAjuda);
    void ligaEventos();
    void ligaBotoesDoMes();
    void ligaGradeNF();
    void mostraTotais(SubAbaFiscal& sub, const TotaisDocumentos& t);

    std::string tpDec() const;
    std::string mesMostrado() const;
    std::optional<Date> mesAtual() const { return selection().MesIncidenciaAtual; }
    WorkingSelection& selection() const;

    void habilitaRegimesPorQualificacao();
    void semMes();
    void habilitaServico(SubAbaFiscal& sub, bool habilitado);
    void habilitaGrades(SubAbaFiscal& sub, bool habilitadas);
    void fechaDocumentos();
    void escolheServico(SubAbaFiscal& sub, const std::string& familia);
    void mostraColunasISS(SubAbaFiscal& sub, bool visiveis);
    void esqueceServico(SubAbaFiscal& sub);
    void mostraRegime(const std::string& regime);
    void mostraAvisoDispensa(const std::string& tpServ);
    void abreAbaDocumentos();
    void marcaSemMovimento(SubAbaFiscal& sub, bool marcado);
    void mostraFlags(SubAbaFiscal& sub);
    bool refazServicoAtivo();
    void mostraReducao();
    bool excluiServico(SubAbaFiscal& sub, const std::string& familia, const std::string& pergunta,
                       std::string& guimu);

    Sistema& s_;
    const DialogosDaAbaFiscal j_;
    std::vector<Subscription> vigias_;  // the document views the tab follows
    bool atualizando_ = false;  // the tab itself is setting controls
    bool saindoDaReducao_ = false;  // an exit of the reduction box is being handled
};

}  // namespace zim
