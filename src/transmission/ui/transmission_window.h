#pragma once
// TfrmTransmitirDeclaracao, "Transmitindo declarações": the connection
// (direct or through a proxy, kept in the settings file's section "Proxy"),
// the files chosen, and the run that sends them with its log. The window
// answers while a request waits, and "Cancelar" stops the run after the
// request under way.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zim {

struct Sistema;
class IniFile;

class TfrmTransmitirDeclaracao : public QDialog {
    Q_OBJECT
public:
    // The settings are read now and written whenever the window closes;
    // without a settings file the connection starts direct and is not kept.
    TfrmTransmitirDeclaracao(Sistema& sistema, IniFile* configuracao, QWidget* parent);

    // How the window was left: "Voltar" goes back to the choice of files,
    // "Fechar" closes that too.
    enum class Saida { Voltar, Fechar };
    // Lists the files and shows the window modally.
    Saida mostra(const std::vector<std::string>& arquivos);

    // The main window reloads its home page when a new one arrives.
    std::function<void()> paginaInicialAtualizada;

    QRadioButton* rdbConexaoDireta;
    QRadioButton* rdbConexaoProxy;
    QLabel* lblProxy;
    QLineEdit* edtProxy;
    QLabel* lblPortaProxy;
    QLineEdit* edtPortaProxy;
    QLabel* lblErroPorta;  // what is wrong with the port typed, beside its box
    QPushButton* btnDetectar;
    QListWidget* lstTransmitir;  // hidden
    QPlainTextEdit* memTransmissao;
    QPushButton* btnTransmitirDeclaracao;
    QPushButton* btnCancelar;
    QPushButton* btnVoltar;
    QPushButton* btnFechar;
    QPushButton* btnAjuda;

    void rdbConexaoDiretaClick();
    void rdbConexaoProxyClick();
    void btnDetectarClick();
    void btnTransmitirDeclaracaoClick();
    void btnCancelarClick();
    void btnVoltarClick();
    void btnFecharClick();

    bool transmitindo() const { return transmitindo_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void done(int resultado) override;

private:
    void montaTela();
    void leConfiguracao();
    void gravaConfiguracao();
    void habilitaProxy(bool proxy);
    void registra(const std::string& linha);
    void emExecucao(bool sim);

    Sistema& s_;
    IniFile* configuracao_;
    Saida saida_ = Saida::Voltar;
    bool transmitindo_ = false;
    bool cancelar_ = false;
};

}  // namespace zim
