#pragma once
// Whether a text is shown whole where the user reads it. For the window
// tests only (Qt).
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>

namespace zim::test {

// An edit: with the cursor at its end, the edit's left edge still shows the
// first character (a text too wide for the box scrolls its first characters
// out of sight).
inline bool mostraTextoInteiro(QLineEdit* e) {
    e->setCursorPosition(int(e->text().size()));
    e->repaint();  // the edit scrolls its text as it paints
    QCoreApplication::processEvents();
    const QRect area = e->contentsRect();
    return e->cursorPositionAt(QPoint(area.left() + 1, area.center().y())) == 0;
}

// A grid's column: at least as wide as the widest cell its rows ask for.
inline bool colunaMostraTudo(const QTableView* g, int coluna) {
    return g->columnWidth(coluna) >= static_cast<const QAbstractItemView*>(g)->sizeHintForColumn(coluna);
}

}  // namespace zim::test
