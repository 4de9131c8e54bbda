#pragma once
// Transmission protocols on paper: each protocol file's text as the server
// sent it, line by line, under the file's name.
#include <string>
#include <vector>

#include "reports/report.h"

namespace zim {

// One report holding the protocols in the order given; raises erro naming
// the file that cannot be read.
Relatorio RelatorioDeProtocolos(const std::vector<std::string>& caminhos);

}  // namespace zim
