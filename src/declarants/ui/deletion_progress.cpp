#include "declarants/ui/deletion_progress.h"

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/ui_helpers.h"

namespace zim {

TfrmExclusao::TfrmExclusao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmExclusao");
    setWindowTitle(u("Excluindo ..."));
    prgExclusao = new QProgressBar(this);
    prgExclusao->setObjectName("prgExclusao");
    prgExclusao->setRange(0, 4);
    prgExclusao->hide();
    (new QVBoxLayout(this))->addWidget(prgExclusao);
    setFixedSize(360, 70);
}

void TfrmExclusao::mostra(const std::string& caption) {
    setWindowTitle(qs(caption));
    prgExclusao->setValue(0);
    prgExclusao->show();
    show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmExclusao::posicao(int position) {
    prgExclusao->setValue(position);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmExclusao::escondeBarra() { prgExclusao->hide(); }

void TfrmExclusao::fecha() { hide(); }

}  // namespace zim
