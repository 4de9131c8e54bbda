#pragma once
// The grid of service codes both code dialogs show: "Código", "Descrição"
// (wrapped) and "Fim de Vigência", whole rows selected, the selected row's
// texts in white.
#include <QTableView>
#include <QTableWidget>
#include <optional>
#include <string>

#include "base/date.h"

namespace zim {

class CursorTableModel;

QTableWidget* criaGradeServicos(QWidget* parent);
// The same grid over a view of service codes.
QTableView* criaGradeServicos(CursorTableModel* modelo, QWidget* parent);
void adicionaServico(QTableWidget* grade, const std::string& codigo, const std::string& descricao,
                     const std::optional<Date>& fimVigencia);

}  // namespace zim
