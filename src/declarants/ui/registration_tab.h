#pragma once
// The content of the tab "Informações Cadastrais": the declarant's
// qualification, key, name, address and contacts, and its service codes.
// The bound edits write into tblDeclarante as they are typed; the two key
// edits are checked by the confirmation before they reach the record.
#include <QWidget>
#include <functional>
#include <map>

#include "store/cursor.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zim {

struct Sistema;
class TfrmServicos;
class TfrmMensagem1;
class Cursor;

class CadastroDeclarante : public QWidget {
    Q_OBJECT
public:
    CadastroDeclarante(Sistema& sistema, TfrmServicos& servicos, TfrmMensagem1& mensagem1, QWidget* parent);

    // What the main window does around the tab.
    std::function<void(bool)> mostraAbas;           // show or hide the tab area
    std::function<void()> ativaAba;                 // make this tab the active one
    std::function<void(const QString&)> mostraDica;  // status bar

    // "&Novo declarante".
    void mnuNovoDeclaranteClick();
    // A declarant opened from the list: its codes listed, the key locked.
    void abreDeclarante(const std::vector<std::string>& servicos);
    // The services button's caption follows the list.
    void atualizaBotaoServicos();

    void btnConfirmaDeclaranteClick();
    void btnCancelaDeclaranteClick();
    void btnServicosPrestadosClick();

    QGroupBox* rdbTP_DEC;
    std::map<std::string, QRadioButton*> opcoesTP_DEC;
    QLabel* lblCD_CNPJ_CPF_DEC;
    QLineEdit* mskCD_CNPJ_CPF_DEC;
    QLabel* lblCD_CCM_DEC;
    QLineEdit* mskCD_CCM_DEC;
    QLabel* lblNM_RZSOC_DEC;
    std::map<std::string, QLineEdit*> edits;   // bound edits by field name
    std::map<std::string, QLabel*> labels;     // their labels
    QListWidget* lstServico_declarante;
    QPushButton* btnServicosPrestados;
    QPushButton* btnConfirmaDeclarante;
    QPushButton* btnCancelaDeclarante;
    QPushButton* btnAjudaCadastro;

private:
    QLineEdit* criaEdit(const char* campo, const char* texto, int largura);
    void montaLayout();
    void ligaRegistro();
    void rdbTP_DECChange(const std::string& tpDec);
    void escolheQualificacao(const std::string& tpDec);
    void desabilitaTudo();
    void mostraRegistro();
    void editaCampo(const std::string& campo, const QString& texto);
    void mostraEntradas();
    void travaChave();
    QStringList itensDaLista() const;

    Sistema& s_;
    TfrmServicos& frmServicos_;
    TfrmMensagem1& frmMensagem1_;
    QButtonGroup* grupoTP_DEC_;
    bool qualificacaoSomenteLeitura_ = false;
    std::string tpDecMostrado_ = "?";
    std::string campoDigitado_;  // the bound edit whose text is being written
    Subscription registro_;      // the edits follow tblDeclarante while the tab lives
};

}  // namespace zim
