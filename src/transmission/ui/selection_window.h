#pragma once
// TfrmSeleciona_Arquivos: the declaration files to send, or the protocol
// files to print, chosen through the file dialog and listed once each; the
// declarations are checked against their month's transmission state as
// they are added.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace zim {

struct Sistema;
class TfrmTransmitirDeclaracao;

class TfrmSeleciona_Arquivos : public QDialog {
    Q_OBJECT
public:
    enum class Modo { Transmissao = 1, Impressao = 2 };

    TfrmSeleciona_Arquivos(Sistema& sistema, TfrmTransmitirDeclaracao& transmissao, QWidget* parent);

    // Empties the list, sets the texts of the mode and shows the window modally.
    void mostra(Modo modo);

    QLabel* staSelecao;
    QLabel* lblArquivos;
    QListWidget* lstArquivosTransmitir;
    QPushButton* btnSelecDeclaracao;
    QPushButton* btnExcluirArquivos;
    QPushButton* btnContinuar;
    QPushButton* btnFechar;
    QPushButton* btnAjuda;

    void btnSelecDeclaracaoClick();
    void btnExcluirArquivosClick();
    void btnContinuarClick();
    void btnFecharClick();

    std::vector<std::string> arquivos() const;

private:
    void montaTela();
    void mostraLista(const std::vector<std::string>& lista);
    void habilitaBotoes();
    void imprimeProtocolos();

    Sistema& s_;
    TfrmTransmitirDeclaracao& transmissao_;
    Modo modo_ = Modo::Transmissao;
};

}  // namespace zim
