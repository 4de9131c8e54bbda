#pragma once
// The month's two summaries of the "Resumo" tab: the ISS the declarant owes
// ("ISS Devido") and the ISS its service takers retained on its invoices
// ("ISS Retido por Terceiros"), computed by the main module's summary queries
// and laid out as reports.
#include <optional>
#include <string>

#include "base/date.h"
#include "reports/month_report.h"
#include "reports/report.h"

namespace zim {

class Tdtm;

inline constexpr const char* MensagemSemDeclaracoes = "Não há declarações para este declarante!";

// The month's regime as the "ISS Devido" report names it; `reducao` is the
// reduction of regime "M".
std::string DescricaoRegimeResumo(const std::string& regime, std::optional<double> reducao);

// Which summary buttons a declarant of qualification `tpDec` sees for a
// month of regime `regime` (none chosen: nullopt).
struct BotoesResumo {
    bool devido = true;
    bool retido = true;
};
BotoesResumo BotoesDoResumo(const std::string& tpDec, const std::optional<std::string>& regime);

// The month's regime (TP_REG_DS); nullopt when the declarant has no row
// for the month.
std::optional<std::string> RegimeDoMes(Tdtm& dtm, const ChaveResumo& chave);

// Both raise erro(MensagemSemDeclaracoes) when the declarant has no row for
// the month, and erro when the declarant does not exist.
Relatorio ResumoIssDevido(Tdtm& dtm, const ChaveResumo& chave);
Relatorio ResumoIssRetido(Tdtm& dtm, const ChaveResumo& chave);

}  // namespace zim
