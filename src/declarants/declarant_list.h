#pragma once
// The declarant list: search by name, CNPJ/CPF and CCM prefixes, and opening
// a declarant on the main data module.
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"
#include "store/cursor.h"

namespace zim {

class Database;
class Tdtm;

struct LinhaDeclarante {
    std::string nmRzSoc, cnpjCpf, ccm;
};

// Every declarant whose name, CNPJ/CPF and CCM begin with the texts given
// (an empty text does not filter), in name order. The texts are matched
// literally: "%" or "_" typed by the user are not wildcards.
std::vector<LinhaDeclarante> PesquisaDeclarantes(Database& db, const std::string& nome = {},
                                                 const std::string& cnpjCpf = {}, const std::string& ccm = {});

// The same search as the filter of a view over `declarante`, for the list
// window, which shows the view through a grid.
std::vector<FilterTerm> FiltroDeclarantes(const std::string& nome, const std::string& cnpjCpf, const std::string& ccm);
// A view over `declarante` in name order, as the list shows it; not open.
void PreparaListaDeclarantes(Cursor& lista);

// The hint the list's status panel shows while a filter is filled.
inline constexpr const char* DicaFiltroDeclarantes =
    "    Para exibir todos os declarantes apague os valores inseridos nos campos";

// Opens a declarant in the main module: resets the working selection,
// positions tblDeclarante on it and returns its service codes in table
// order. False when the declarant does not exist.
bool AbreDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm, std::vector<std::string>& servicos);

// What the list hands back in chooser mode to the window named by
// `ContextoChamada`: "ger" (generation), "nfe", "bilhetes", "doctos"
// (reports) or "backup".
struct DeclaranteEscolhido {
    std::string cnpjCpf;
    std::string ccm;          // as stored, "0" included
    std::string ccmExibido;   // the caller's CCM box: empty for "0", except for the backup
    std::string nome;
    std::string tpDec;
    std::string mascaraCnpjCpf;
    std::vector<std::string> meses;  // "MM/yyyy", newest first; none for the backup
};

// The chooser's "Abrir": resets the working selection, positions
// tblDeclarante on the declarant and gathers what the caller fills.
std::optional<DeclaranteEscolhido> EscolheDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm,
                                                     const std::string& contexto);

// The declarant's months, newest first.
std::vector<Date> MesesDoDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm);

// The month lists of the main window's tabs: the working month first when
// the declarant has it, then the other months, newest first.
std::vector<Date> MesesDaLista(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm,
                               const std::optional<Date>& atual);

}  // namespace zim
