/*
 * The list's entry hook and Enter handling, each run inside the exception boundary.
 */
#include "widgets/entry_combo.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "widgets/guard.h"

namespace zim {

void ListaComEntrada::showPopup() {
    guarded([this] {
        if (aoEntrar) aoEntrar();
        QComboBox::showPopup();
    });
}

// With no item chosen yet, Enter chooses the first, as picking it would.
void ListaComEntrada::keyPressEvent(QKeyEvent* e) {
    guarded([this, e] {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // Any other key, a modified Enter, an item already chosen or an empty list goes to the
        // normal handling.
        if (!enter || e->modifiers() != Qt::NoModifier || currentIndex() >= 0 || count() == 0) {
            QComboBox::keyPressEvent(e);
            return;
        }
        setCurrentIndex(0);
        // activated is emitted by hand, as when the item is picked; accepting keeps the key from
        // the parent widget.
        emit activated(0);
        e->accept();
    });
}

void ListaComEntrada::focusInEvent(QFocusEvent* e) {
    guarded([this, e] {
        QComboBox::focusInEvent(e);
        if (aoEntrar && e->reason() != Qt::PopupFocusReason) aoEntrar();
    });
}

}  // namespace zim
