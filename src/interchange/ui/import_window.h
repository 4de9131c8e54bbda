#pragma once
// TfrmImportacao: the import of text files of one kind, its report growing
// while each file is read, a progress bar, "Cancelar" while it works, and
// "Imprimir" for the report. TfrmSelecionaCcmImportacao, "CCM diferente":
// the CCM of a CNPJ/CPF that several declarants share.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "interchange/line_layouts.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zim {

struct Sistema;

class TfrmSelecionaCcmImportacao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelecionaCcmImportacao(QWidget* parent);
    // The CCM chosen among `ccms` (as listed, "SEM CCM" for none); nullopt when cancelled.
    std::optional<std::string> escolhe(const std::vector<std::string>& ccms);

    QComboBox* cboCCMImportacao;
    QPushButton* btnImportar;
    QPushButton* btnCancela;
};

class TfrmImportacao : public QDialog {
    Q_OBJECT
public:
    TfrmImportacao(Sistema& sistema, QWidget* parent);

    // Sets the texts of the kind and shows the window modally.
    void mostra(TipoDeLinha tipo);

    QPlainTextEdit* redtImportacao;
    QLabel* staImportacao;
    QProgressBar* prgImportacao;
    QPushButton* btnSelecionaArquivo;
    QPushButton* btnCancelar;
    QPushButton* btnImprimeImportacao;
    QPushButton* btnCancelaImportacao;  // "Fechar"
    QPushButton* BitBtn1;               // help
    TfrmSelecionaCcmImportacao* frmSelecionaCcmImportacao;

    void btnSelecionaArquivoClick();
    void btnImprimeImportacaoClick();

    bool importando() const { return importando_; }

protected:
    void reject() override;

private:
    void montaTela();
    void importa(const std::vector<std::string>& arquivos);

    Sistema& s_;
    TipoDeLinha tipo_ = TipoDeLinha::NotaEmitida;
    bool importando_ = false;
    bool cancelar_ = false;
};

}  // namespace zim
