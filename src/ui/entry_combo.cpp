/*
 * Calls aoEntrar, when set, as the list opens or gains focus, each inside the exception boundary.
 */
#include "ui/entry_combo.h"

#include <QFocusEvent>

#include "ui/guard.h"

namespace zim {

void ListaComEntrada::showPopup() {
    guarded([this] {
        if (aoEntrar) aoEntrar();
        QComboBox::showPopup();
    });
}

void ListaComEntrada::focusInEvent(QFocusEvent* e) {
    guarded([this, e] {
        QComboBox::focusInEvent(e);
        // Not when focus comes back from the popup.
        if (aoEntrar && e->reason() != Qt::PopupFocusReason) aoEntrar();
    });
}

}  // namespace zim
