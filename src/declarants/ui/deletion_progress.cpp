/*
 * Shows a deletion's progress in a small fixed-size window that has a title bar but no close
 * controls. start sets the caption and range and shows the window, setPosition moves the bar,
 * hideBar hides only the bar and finish hides the window.
 */
#include "declarants/ui/deletion_progress.h"

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>

#include "declarants/deletion.h"
#include "widgets/ui_helpers.h"

namespace zim {

TfrmExclusao::TfrmExclusao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmExclusao");
    setWindowTitle(u("Excluindo ..."));
    prgExclusao = new QProgressBar(this);
    prgExclusao->setObjectName("prgExclusao");
    prgExclusao->setRange(0, kMaximoProgressoExclusao);
    // The bar stays hidden until start gives it the real range and shows it.
    prgExclusao->hide();
    (new QVBoxLayout(this))->addWidget(prgExclusao);
    setFixedSize(360, 70);
}

void TfrmExclusao::start(const std::string& caption, int maximum) {
    setWindowTitle(qs(caption));
    prgExclusao->setRange(0, maximum);
    prgExclusao->setValue(0);
    prgExclusao->show();
    show();
    // Lets the window paint while the caller keeps working, without handling clicks or keys in the
    // meantime.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmExclusao::setPosition(int position) {
    prgExclusao->setValue(position);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmExclusao::hideBar() { prgExclusao->hide(); }

void TfrmExclusao::finish() { hide(); }

}  // namespace zim
