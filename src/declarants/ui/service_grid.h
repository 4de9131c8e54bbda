#pragma once
// The grid of service codes both code dialogs show: "Código", "Descrição"
// (wrapped) and "Fim de Vigência", whole rows selected, the selected row's
// texts in white.
#include <QTableWidget>
#include <optional>
#include <string>

#include "base/date.h"

namespace zim {

QTableWidget* criaGradeServicos(QWidget* parent);
void adicionaServico(QTableWidget* grade, const std::string& codigo, const std::string& descricao,
                     const std::optional<Date>& fimVigencia);

}  // namespace zim
