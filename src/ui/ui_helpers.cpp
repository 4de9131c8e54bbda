/*
 * Helpers for building and styling form entries, and a filter that hands a watched widget's
 * tooltip to a callback when it gains focus.
 */
#include "ui/ui_helpers.h"

#include <QEvent>
#include <QLineEdit>

#include "ui/guard.h"

namespace zim {

QLabel* rotulo(const char* text, QWidget* parent, bool bold) {
    auto* l = new QLabel(u(text), parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

void pintaEntrada(QWidget* entrada, bool exigida) {
    const QString fundo = exigida ? QStringLiteral("rgb(252, 254, 214)") : QStringLiteral("white");
    // Selecting by class name keeps the rule off child widgets of other classes; a disabled entry
    // takes the button colour instead.
    entrada->setStyleSheet(QStringLiteral("%1 { background: %2; } %1:disabled { background: palette(button); }")
                               .arg(entrada->metaObject()->className(), fundo));
}

void forcaMaiusculas(QLineEdit* e) {
    connectGuarded(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        // Text already in upper case stays as typed; otherwise the cursor goes back where it was,
        // since setText moves it to the end.
        if (t == t.toUpper()) return;
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
}

std::string digitosDe(const QString& text) {
    std::string out;
    for (QChar c : text)
        if (c >= '0' && c <= '9') out += char(c.unicode());
    return out;
}

void DicaNaBarra::observa(QWidget* w) {
    w->installEventFilter(this);
    // Only children that take focus are watched, and only those present now.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->focusPolicy() != Qt::NoFocus) c->installEventFilter(this);
}

bool DicaNaBarra::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn)
        if (auto* w = qobject_cast<QWidget*>(o)) guarded([&] { mostra_(w->toolTip()); });
    return QObject::eventFilter(o, e);
}

}  // namespace zim
