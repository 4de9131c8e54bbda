#pragma once
// What every printed report of a declarant's month begins with: the title,
// the issue time, the declarant's name, identifier and CCM as the register
// shows them, and the month; and the name its PDF is proposed under. The
// summaries and the month analysis print under it.
#include <string>
#include <vector>

#include "base/date.h"
#include "reports/report.h"

namespace zim {

class Database;

// Which declarant and month a report covers (the key as stored, without
// punctuation; the month's first day).
struct ChaveResumo {
    std::string cnpjCpf;
    std::string ccm;
    Date mes;
};

// Raises erro when the declarant does not exist.
Relatorio RelatorioDoMes(Database& db, const ChaveResumo& chave, const std::string& titulo);

// The lines of the month's analysis, one row each, under the month's heading.
Relatorio RelatorioDaAnalise(Database& db, const ChaveResumo& chave, const std::vector<std::string>& linhas);

}  // namespace zim
