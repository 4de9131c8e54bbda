#pragma once
// Months of incidence and their declared services, on the main data module's
// views (the main window follows them).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/date.h"

namespace zim {

class Tdtm;
class Prompter;

enum class ResultadoNovoMes { Criado, DataInvalida, JaDeclarado };

// Opens a month for the declarant current in tblDeclarante, as the dialog
// "Nova Incidência" confirms it. `digitos` is the edit's content without the
// slash, "mmaaaa". Refusals are shown through the prompter and write nothing.
// On success the month row is current in tblDeclaracao_Servico, with one
// declared service per registered code valid on the month's first day
// ("N" for kinds M and S, "I" for B) and the row of documents of services
// taken ("D", "0"). The month and its services are written in one transaction.
ResultadoNovoMes DeclaraNovoMes(Tdtm& dtm, Prompter& prompter, const std::string& digitos);

// The regimes a qualification may choose ("N", "F", "M"); the first listed is
// the default. Qualifications 4 and 5 cannot change the regime.
std::set<std::string> RegimesPermitidos(const std::string& tpDec);

// Sets the regime of the month current in tblDeclaracao_Servico, as the regime
// buttons and the reduction combo do, and stores it. Refusals (a regime the
// qualification cannot choose, regime "M" without a percentage, a percentage
// out of range) raise erro and leave the month as it was.
void DefineRegime(Tdtm& dtm, const std::string& tpDec, const std::string& regime, std::optional<double> reducao);

// A service code offered by the "Selecione código" dialog.
struct ServicoOferecido {
    std::string nrServ, dcServ, tpServ;
    std::optional<Date> dtFimServ;
};

// The codes the dialog offers in a mode ("N", "I": codes the month does not
// yet declare for that family; "D": collection codes), for the declarant and
// month current in the main module, filtered by a code prefix.
std::vector<ServicoOferecido> ServicosOferecidos(Tdtm& dtm, const std::string& modo, const std::string& prefixo);

// The descriptions of the services whose collection code is `codigo`, in
// their periods valid on the month's first day.
std::vector<std::string> ServicosDoRecolhimento(Tdtm& dtm, const std::string& codigo, const Date& mes);

// The period of a code valid on the month's first day: its kind and
// description; nullopt when none covers the month.
struct PeriodoServico {
    std::string tpServ, dcServ;
};
std::optional<PeriodoServico> PeriodoDoServico(Tdtm& dtm, const std::string& codigo, const Date& mes);

// Declares another service of family "N" or "I" in the current month; the new
// row is current in tblDado_Fiscal.
void DeclaraOutroServico(Tdtm& dtm, const std::string& tpDf, const std::string& nrServ);

// The user ticked a "no movement" box for the declared service current in
// tblDado_Fiscal (family "N", "I" or "D"). Refused while documents exist;
// otherwise asked. Returns the resulting IN_MOV_DF ("S" or "N"), also set in
// the row being edited. `mes` is the month as the month list shows it.
std::string MarcaSemMovimento(Tdtm& dtm, Prompter& prompter, const std::string& mes);

}  // namespace zim
