#pragma once
// TfrmGeracaoDeclaracao, "Geração da Declaração": the declarant (through the
// declarant list's chooser), the month, the person responsible, and "Gerar
// Arquivo", which runs the generation of the core with this window's
// answers.
#include <QDialog>
#include <QStringList>
#include <string>

#include "declaration/analysis.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zim {

struct Sistema;
class ListaComEntrada;
class TfrmListaDeclarante;
class TfrmSelecionaDir;
class TfrmAnaliseDeclaracao;

class TfrmGeracaoDeclaracao : public QDialog {
    Q_OBJECT
public:
    TfrmGeracaoDeclaracao(Sistema& sistema, TfrmListaDeclarante& lista, TfrmSelecionaDir& pastas,
                          TfrmAnaliseDeclaracao& analise, QWidget* parent);

    // Shown from the main window's menu, modally.
    void mostra();

    QLineEdit* mskCPF_CNPJGeracao;
    QLineEdit* mskCCMGeracao;
    QLineEdit* edtCD_CCM_DEC;  // hidden: the CCM as stored
    QLabel* lblNomeRazaoSocial;
    QPushButton* btnLocalizaDeclarante;
    ListaComEntrada* cboMesgeracao;
    QCheckBox* chkIN_RET_DS;
    QLineEdit* edtNM_RESP;
    QLineEdit* edtCD_RG_RESP;
    QLineEdit* edtDC_RESP;
    QLineEdit* mskCD_CPF_RESP;
    QLineEdit* edtCD_TEL_RESP;
    QLineEdit* edtDC_EMAIL_RESP;
    QLineEdit* edtCD_RG_RESP_ANT;
    QLineEdit* mskCD_CPF_RESP_ANT;
    QProgressBar* prgGeracao;
    QLabel* staGeracao;
    QPushButton* btnGeraArquivo;
    QPushButton* btnFechar;
    QPushButton* btnAjuda;

    void btnLocalizaDeclaranteClick();
    void cboMesgeracaoEnter();
    void cboMesgeracaoChange();
    void btnGeraArquivoClick();
    void btnFecharClick();

protected:
    void done(int r) override;

private:
    void montaTela();
    void ligaCaixas();
    void habilitaResponsavel(bool sim);
    void mostraDoMes();
    void fechaCursores();
    QLineEdit* caixaDoCampo(const std::string& campo) const;

    Sistema& s_;
    TfrmListaDeclarante& lista_;
    TfrmSelecionaDir& pastas_;
    TfrmAnaliseDeclaracao& analise_;
    bool preenchendo_ = false;  // boxes being filled from the row: no write back
};

}  // namespace zim
