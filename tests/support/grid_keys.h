#pragma once
// Keys pressed into a record grid as a user presses them: they go where the
// focus is, the grid or the cell editor a key opened. For the window tests
// only (Qt).
#include <QApplication>
#include <QString>
#include <QtTest>

namespace zim::test {

inline void tecla(int key) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCoreApplication::processEvents();
}

inline void digita(const QString& texto) {
    for (QChar ch : texto) {
        QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QCoreApplication::processEvents();
    }
}

// Types a cell and Tabs to the next one.
inline void celula(const QString& texto) {
    digita(texto);
    tecla(Qt::Key_Tab);
}

}  // namespace zim::test
