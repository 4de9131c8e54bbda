#pragma once
// Months of incidence and their declared services, on the main data module's
// views (the main window follows them).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/date.h"

namespace zim {

class Database;

class Tdtm;
class Prompter;

enum class ResultadoNovoMes { Criado, DataInvalida, JaDeclarado };

// A month's regime as its controls give it: the regime code ("N", "F", "M")
// and, for "M", the reduction percentage as typed.
struct EscolhaRegime {
    std::string regime = "N";
    std::string reducao;
};

// Opens a month for the declarant current in tblDeclarante, as the dialog
// "Nova Incidência" confirms it. `digitos` is the edit's content without the
// slash, "mmaaaa". Refusals of the month are shown through the prompter and
// write nothing. On success the month row is current in tblDeclaracao_Servico,
// with one declared service per registered code valid on the month's first
// day ("N" for kinds M and S, "I" for B) and the row of documents of services
// taken ("D", "0"). The month opens under `regime` (the dialog opens it under
// "N"); a regime other than "N" passes the rules of EscolheRegime and
// DefineReducao, whose refusals raise and write nothing, and whose messages
// are shown once the month is stored. The month, its regime and its services
// are written in one transaction.
ResultadoNovoMes DeclaraNovoMes(Tdtm& dtm, Prompter& prompter, const std::string& digitos,
                                const EscolhaRegime& regime = {});

// The month an import needs, created without a question on `db` (inside
// the caller's transaction) when the declarant does not have it: regime "N",
// no reduction, neither generated, correcting nor transmitted; with the row
// of documents of services taken ("D", "0") when `comServicosTomados`.
// True when it was created.
bool GaranteMesImportado(Database& db, const std::string& cnpjCpf, const std::string& ccm, const Date& mes,
                         bool comServicosTomados);
// The declared service an import needs (family "N" or "I"), created with
// its movement and estimate flags "N" when missing.
void GaranteServicoImportado(Database& db, const std::string& cnpjCpf, const std::string& ccm, const Date& mes,
                             const std::string& tpDf, const std::string& nrServ);

// The regimes a qualification may choose ("N", "F", "M"); the first listed is
// the default. Qualifications 4 and 5 cannot change the regime.
std::set<std::string> RegimesPermitidos(const std::string& tpDec);

// The regime buttons: sets the regime of the month current in
// tblDeclaracao_Servico for a declarant of qualification `tpDec`, with the
// percentage back to 0. "F" tells the user how to declare retained ISS. "N"
// and "F" are stored at once; "M" leaves the month in edit and returns true:
// its percentage is awaited (DefineReducao). A regime the qualification cannot
// choose raises erro; a failed store leaves the month as it was.
bool EscolheRegime(Tdtm& dtm, Prompter& prompter, const std::string& tpDec, const std::string& regime);

// The reduction combo, as the user leaves it: `texto` is the percentage as
// typed. A blank or non-numeric percentage raises erro; so does one out of the
// store's range, 0 to 100, naming the box by its caption. An accepted percentage above 0 warns of
// the micro-enterprise conditions. Stores the month and returns true, or returns false when the
// stored percentage is already that one. On a refusal the month stays in edit
// with the regime the user chose.
bool DefineReducao(Tdtm& dtm, Prompter& prompter, const std::string& texto);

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

// "Isenções" of the tickets sub-tab: the tickets of a code may have an
// exemption percentage only when the code, on the month's first day, is of
// kind "B" with exemption ("S"). Otherwise the error box "Percentual de
// isenção não permitido para este serviço" is shown and false returned.
bool PermiteIsencaoDeBilhetes(Tdtm& dtm, Prompter& prompter, const std::string& codigo, const Date& mes);

// The user ticked a "no movement" box for the declared service current in
// tblDado_Fiscal (family "N", "I" or "D"). Refused while documents exist;
// otherwise asked. Returns the resulting IN_MOV_DF ("S" or "N"), also set in
// the row being edited. `mes` is the month as the month list shows it.
std::string MarcaSemMovimento(Tdtm& dtm, Prompter& prompter, const std::string& mes);

// The boxes of a declared service, set in the row current in
// tblDado_Fiscal and left in edit for the fiscal tab's guard to store:
//   IN_MOV_DF     no movement; ticking it is MarcaSemMovimento's check and
//                 question (`mes` as the month list shows it);
//   IN_REG_ESTIM  tax by estimate;
//   IN_DISP_DOC   exempt from issuing fiscal documents.
// The last two belong to issued invoices and tickets only. Returns the value
// the field holds afterwards ("S" or "N").
std::string MarcaIndicadorDoServico(Tdtm& dtm, Prompter& prompter, const std::string& campo, bool marcado,
                                    const std::string& mes);

// Makes a month of the declarant open in the main module current, then its
// declared service `codigo` of family "N" or "I" (family "D" takes the
// month's documents, code "0"), and opens the views of that service's
// documents. Used where no window drives the choice (zim-cli, tests).
enum class AberturaServico { Aberto, MesNaoDeclarado, ServicoNaoDeclarado };
AberturaServico AbreServicoDeclarado(Tdtm& dtm, const Date& mes, const std::string& familia, const std::string& codigo);

}  // namespace zim
