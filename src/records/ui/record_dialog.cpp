/*
 * Gives record dialogs a common base: a modal window with a title bar, a status bar, named help
 * buttons, status-bar hints and focusing a box by its object name. reject runs fechamento under
 * guarded and closes only when it returns true. SaidaDaCaixa watches one box for loss of focus and
 * runs its callback once focus has settled, unless focus went to one of the exempt widgets or the
 * window is hidden.
 */
#include "records/ui/record_dialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>

#include "base/session.h"
#include "store/dtm.h"
#include "widgets/guard.h"
#include "widgets/help.h"
#include "widgets/ui_helpers.h"

namespace zim {

DialogoDeRegistro::DialogoDeRegistro(Tdtm& dtm, const char* nome, const char* titulo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dtm_(dtm),
      barra_(new QStatusBar(this)) {
    setObjectName(nome);
    setWindowTitle(u(titulo));
    setModal(true);
    barra_->setObjectName("stbStatus");
    barra_->setSizeGripEnabled(false);
}

Prompter& DialogoDeRegistro::prompter() const { return dtm_.session.prompter(); }

void DialogoDeRegistro::reject() {
    // fecha stays false if fechamento throws, so a failure keeps the dialog open.
    bool fecha = false;
    guarded(prompter(), [&] { fecha = fechamento(); });
    if (fecha) QDialog::reject();
}

void DialogoDeRegistro::foca(const std::string& caixa) {
    auto* w = findChild<QWidget*>(qs(caixa));
    // An unknown object name does nothing.
    if (!w) return;
    w->setFocus();
    // An empty masked box takes typing from its first position.
    if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->inputMask().isEmpty() && digitosDe(e->text()).empty())
        e->setCursorPosition(0);
}

void DialogoDeRegistro::adicionaAjuda(const char* nome, int topico) {
    auto* ajuda = new QPushButton(u("Ajuda"), barra_);
    ajuda->setObjectName(nome);
    // With auto-default off, Enter in a box does not press Ajuda.
    ajuda->setAutoDefault(false);
    barra_->addPermanentWidget(ajuda);
    LigaAjuda(ajuda, this, topico);
}

void DialogoDeRegistro::mostraDicas() {
    auto* dicas = new DicaNaBarra([this](const QString& t) { barra_->showMessage(t); }, this);
    dicas->observa(this);
}

SaidaDaCaixa::SaidaDaCaixa(QWidget* caixa, std::function<void()> aoSair, std::vector<QWidget*> dispensados)
    : QObject(caixa), caixa_(caixa), aoSair_(std::move(aoSair)), dispensados_(std::move(dispensados)) {
    caixa->installEventFilter(this);
}

bool SaidaDaCaixa::eventFilter(QObject*, QEvent* e) {
    // pendente_ ensures that several focus losses before the queued call runs schedule only one
    // check.
    if (e->type() != QEvent::FocusOut || pendente_) return false;
    const Qt::FocusReason motivo = static_cast<QFocusEvent*>(e)->reason();
    // Losing focus to another window or to a popup such as a pick list does not count as leaving
    // the box.
    if (motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason) return false;
    pendente_ = true;
    // The check is queued so that QApplication::focusWidget already names the widget that received
    // focus.
    QMetaObject::invokeMethod(
        this,
        [this] {
            pendente_ = false;
            QWidget* destino = QApplication::focusWidget();
            const bool dispensado =
                std::find(dispensados_.begin(), dispensados_.end(), destino) != dispensados_.end();
            if (caixa_->window()->isVisible() && !dispensado) guarded(aoSair_);
        },
        Qt::QueuedConnection);
    // Returning false lets the box still receive its own focus-out event.
    return false;
}

}  // namespace zim
