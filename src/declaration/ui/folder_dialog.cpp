/*
 * Lets the user pick the folder where the declaration file is written, either from a tree of
 * directories or by typing a path. The box mirrors the folder highlighted in the tree, follows a
 * rename of that folder, and is what "Confirma" checks through RecusaDaPasta. escolhe returns the
 * accepted folder with a trailing slash, or "vazio" when the dialog closes any other way. "Nova
 * pasta" creates a folder with a free name inside the folder named in the box and opens its name
 * for editing.
 */
#include "declaration/ui/folder_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/errors.h"
#include "widgets/guard.h"
#include "widgets/ui_helpers.h"

namespace zim {

bool CaminhoDePastaValido(const QString& caminho) { return !caminho.isEmpty() && QDir::isAbsolutePath(caminho); }

// Checks run in order and the first one that fails gives the message: absolute path, then
// existing, then a folder, then writable; nullopt means the folder is acceptable.
std::optional<std::string> RecusaDaPasta(const QString& caminho) {
    const std::string nome = ss(QDir::toNativeSeparators(caminho));
    if (!CaminhoDePastaValido(caminho))
        return "Informe o caminho completo da pasta, a partir da raiz (por exemplo, /home/usuario): " + nome;
    const QFileInfo pasta(caminho);
    if (!pasta.exists()) return "A pasta " + nome + " não existe.";
    if (!pasta.isDir()) return nome + " não é uma pasta.";
    if (!pasta.isWritable()) return "Não é permitido gravar na pasta " + nome + ".";
    return std::nullopt;
}

TfrmSelecionaDir::TfrmSelecionaDir(QWidget* parent)
    : QDialog(parent),
      arvore(new QTreeView(this)),
      edtCaminho(new QLineEdit(this)),
      btnNovaPasta(new QPushButton(u("Nova pasta"), this)),
      btnConfirma(new QPushButton(u("Confirma"), this)),
      btnCancela(new QPushButton(u("Cancela"), this)),
      modelo_(new QFileSystemModel(this)) {
    setObjectName("frmSelecionaDir");
    setWindowTitle(u("Caminho do Arquivo"));
    // Only directories are listed, without "." and "..".
    modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    modelo_->setRootPath(QDir::rootPath());
    modelo_->setReadOnly(false);  // a new folder is named in the tree
    arvore->setModel(modelo_);
    // Only the name column is kept, so the columns from the second one on are hidden.
    for (int c = 1; c < modelo_->columnCount(); ++c) arvore->hideColumn(c);
    arvore->header()->hide();
    // Names are edited only by the edit key or by btnNovaPastaClick's own call to edit.
    arvore->setEditTriggers(QAbstractItemView::EditKeyPressed);
    edtCaminho->setObjectName("edtCaminho");
    btnNovaPasta->setObjectName("btnNovaPasta");
    btnNovaPasta->setAutoDefault(false);
    btnConfirma->setDefault(true);

    auto* caminho = new QHBoxLayout;
    caminho->addWidget(rotulo("Pasta:", this));
    caminho->addWidget(edtCaminho, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnNovaPasta);
    botoes->addStretch();
    botoes->addWidget(btnConfirma);
    botoes->addWidget(btnCancela);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotulo("Selecione o caminho onde deseja gravar o arquivo de declaração", this));
    layout->addWidget(arvore, 1);
    layout->addLayout(caminho);
    layout->addLayout(botoes);
    resize(420, 420);

    // The box shows the folder highlighted in the tree; a path typed there
    // is taken as it is.
    connectGuarded(arvore->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& atual) { edtCaminho->setText(modelo_->filePath(atual)); });
    connectGuarded(modelo_, &QFileSystemModel::fileRenamed, this,
                   [this](const QString& pasta, const QString& antes, const QString& depois) {
                       // The tree reports a rename of the folder the box names, so the box follows
                       // the new name.
                       if (QDir::cleanPath(edtCaminho->text()) == QDir(pasta).filePath(antes))
                           edtCaminho->setText(QDir(pasta).filePath(depois));
                   });
    connectGuarded(btnNovaPasta, &QPushButton::clicked, this, &TfrmSelecionaDir::btnNovaPastaClick);
    connectGuarded(btnConfirma, &QPushButton::clicked, this, &TfrmSelecionaDir::btnConfirmaClick);
    connectGuarded(btnCancela, &QPushButton::clicked, this, &TfrmSelecionaDir::btnCancelaClick);
    // Opens at the user's home folder.
    selecionaPasta(QDir::homePath());
}

std::string TfrmSelecionaDir::escolhe() {
    // Starts as "vazio", so closing the dialog other than by "Confirma" returns it.
    PastaDeclaracao = "vazio";
    exec();
    return PastaDeclaracao;
}

void TfrmSelecionaDir::selecionaPasta(const QString& caminho) {
    const QModelIndex pasta = modelo_->index(caminho);
    arvore->setCurrentIndex(pasta);
    arvore->scrollTo(pasta);
    edtCaminho->setText(caminho);  // the tree may not know a folder yet
}

// A folder made inside the one the box names, its name typed in the tree.
void TfrmSelecionaDir::btnNovaPastaClick() {
    const QString dentro = QDir::cleanPath(edtCaminho->text().trimmed());
    if (const auto recusa = RecusaDaPasta(dentro)) throw erro(*recusa);
    QString nome = u("Nova pasta");
    // Takes the first free name: "Nova pasta", then "Nova pasta (2)", "Nova pasta (3)" and so on.
    for (int n = 2; QFileInfo::exists(QDir(dentro).filePath(nome)); ++n) nome = u("Nova pasta (%1)").arg(n);
    if (!QDir(dentro).mkdir(nome))
        throw erro("Não foi possível criar uma pasta em " + ss(QDir::toNativeSeparators(dentro)) + ".");
    const QString nova = QDir(dentro).filePath(nome);
    selecionaPasta(nova);
    // Puts the new folder's name into edit mode; the rename handler above then updates the box.
    arvore->edit(modelo_->index(nova));
}

void TfrmSelecionaDir::btnConfirmaClick() {
    QString caminho = edtCaminho->text().trimmed();
    if (caminho.isEmpty()) return;  // nothing highlighted nor typed: the window stays
    // cleanPath drops doubled and trailing slashes, so "/home/u//x/" becomes "/home/u/x" before
    // the checks, and the slash below makes it "/home/u/x/".
    caminho = QDir::cleanPath(caminho);
    if (const auto recusa = RecusaDaPasta(caminho)) {
        edtCaminho->setFocus();
        throw erro(*recusa);
    }
    // The root "/" already ends in a slash after cleanPath and gets no second one.
    if (!caminho.endsWith('/')) caminho += '/';
    PastaDeclaracao = ss(caminho);
    accept();
}

void TfrmSelecionaDir::btnCancelaClick() {
    PastaDeclaracao = "vazio";
    reject();
}

}  // namespace zim
