#pragma once
// TfrmSelecionaDir, "Caminho do Arquivo": the folder the declaration file is
// written to, chosen in a tree of folders rooted at the computer or typed in
// the box under it; "Nova pasta" makes a folder inside the one chosen.
#include <QDialog>
#include <optional>
#include <string>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace zim {

class TfrmSelecionaDir : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelecionaDir(QWidget* parent);

    // The folder chosen with its trailing separator, or "vazio" when the
    // window was cancelled.
    std::string PastaDeclaracao = "vazio";

    // Shows the window modally and returns PastaDeclaracao.
    std::string escolhe();
    // Highlights a folder of the tree, as a click on it does.
    void selecionaPasta(const QString& caminho);

    QTreeView* arvore;
    QLineEdit* edtCaminho;  // the folder highlighted, or typed
    QPushButton* btnNovaPasta;
    QPushButton* btnConfirma;
    QPushButton* btnCancela;

    void btnNovaPastaClick();
    void btnConfirmaClick();
    void btnCancelaClick();

private:
    QFileSystemModel* modelo_;
};

// On this platform a folder is usable when its path is absolute: there is no
// drive letter to look for.
bool CaminhoDePastaValido(const QString& caminho);

// Why a folder cannot take the file (not a full path, missing, not a folder,
// not writable), or nullopt when it can.
std::optional<std::string> RecusaDaPasta(const QString& caminho);

}  // namespace zim
