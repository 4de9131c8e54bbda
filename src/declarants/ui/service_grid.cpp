#include "declarants/ui/service_grid.h"

#include <QHeaderView>

#include "widgets/cursor_model.h"
#include "widgets/guard.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {
void apresenta(QTableView* g) {
    g->setObjectName("grdServicos");
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setWordWrap(true);
    g->verticalHeader()->hide();
    // The code and the date take the width of their titles; the description the rest.
    QHeaderView* colunas = g->horizontalHeader();
    colunas->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    colunas->setSectionResizeMode(1, QHeaderView::Stretch);
    colunas->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // A row is as tall as its description wrapped at the width the column has
    // on the screen, known only once the grid is laid out.
    connectGuarded(colunas, &QHeaderView::sectionResized, g, [g](int coluna) {
        if (coluna == 1) g->resizeRowsToContents();
    });
    g->setStyleSheet("QTableView::item:selected { color: white; }");
}
}  // namespace

QTableWidget* criaGradeServicos(QWidget* parent) {
    auto* g = new QTableWidget(0, 3, parent);
    g->setHorizontalHeaderLabels({u("Código"), u("Descrição"), u("Fim de Vigência")});
    apresenta(g);
    return g;
}

QTableView* criaGradeServicos(CursorTableModel* modelo, QWidget* parent) {
    auto* g = new QTableView(parent);
    mostraNaGrade(g, modelo);
    apresenta(g);
    return g;
}

void adicionaServico(QTableWidget* grade, const std::string& codigo, const std::string& descricao,
                     const std::optional<Date>& fimVigencia) {
    const int r = grade->rowCount();
    grade->insertRow(r);
    grade->setItem(r, 0, new QTableWidgetItem(qs(codigo)));
    grade->setItem(r, 1, new QTableWidgetItem(qs(descricao)));
    grade->setItem(r, 2, new QTableWidgetItem(fimVigencia ? qs(fimVigencia->display()) : QString()));
}

}  // namespace zim
