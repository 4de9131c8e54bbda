#include "declaration/ui/folder_dialog.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/guard.h"
#include "ui/ui_helpers.h"

namespace zim {

bool CaminhoDePastaValido(const QString& caminho) { return !caminho.isEmpty() && QDir::isAbsolutePath(caminho); }

TfrmSelecionaDir::TfrmSelecionaDir(QWidget* parent)
    : QDialog(parent),
      arvore(new QTreeView(this)),
      btnConfirma(new QPushButton(u("Confirma"), this)),
      btnCancela(new QPushButton(u("Cancela"), this)),
      modelo_(new QFileSystemModel(this)) {
    setObjectName("frmSelecionaDir");
    setWindowTitle(u("Caminho do Arquivo"));
    modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    modelo_->setRootPath(QDir::rootPath());
    arvore->setModel(modelo_);
    for (int c = 1; c < modelo_->columnCount(); ++c) arvore->hideColumn(c);
    arvore->header()->hide();
    arvore->setCurrentIndex(modelo_->index(QDir::homePath()));

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnConfirma);
    botoes->addWidget(btnCancela);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotulo("Selecione o caminho onde deseja gravar o arquivo de declaração", this));
    layout->addWidget(arvore, 1);
    layout->addLayout(botoes);
    resize(420, 420);

    connectGuarded(btnConfirma, &QPushButton::clicked, this, &TfrmSelecionaDir::btnConfirmaClick);
    connectGuarded(btnCancela, &QPushButton::clicked, this, &TfrmSelecionaDir::btnCancelaClick);
}

std::string TfrmSelecionaDir::escolhe() {
    PastaDeclaracao = "vazio";
    exec();
    return PastaDeclaracao;
}

void TfrmSelecionaDir::selecionaPasta(const QString& caminho) { arvore->setCurrentIndex(modelo_->index(caminho)); }

void TfrmSelecionaDir::btnConfirmaClick() {
    QString caminho = modelo_->filePath(arvore->currentIndex());
    if (!CaminhoDePastaValido(caminho)) return;  // nothing usable highlighted: the window stays
    if (!caminho.endsWith('/')) caminho += '/';
    PastaDeclaracao = ss(caminho);
    accept();
}

void TfrmSelecionaDir::btnCancelaClick() {
    PastaDeclaracao = "vazio";
    reject();
}

}  // namespace zim
