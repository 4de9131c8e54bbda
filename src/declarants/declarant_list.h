#pragma once
// The declarant list: search by name, CNPJ/CPF and CCM prefixes, and opening
// a declarant on the main data module.
#include <string>
#include <vector>

#include "app/date.h"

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

// The hint the list's status panel shows while a filter is filled.
inline constexpr const char* DicaFiltroDeclarantes =
    "    Para exibir todos os declarantes apague os valores inseridos nos campos";

// Opens a declarant in the main module: resets the working selection,
// positions tblDeclarante on it and returns its service codes in table
// order. False when the declarant does not exist.
bool AbreDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm, std::vector<std::string>& servicos);

// The declarant's months, newest first.
std::vector<Date> MesesDoDeclarante(Tdtm& dtm, const std::string& cnpjCpf, const std::string& ccm);

}  // namespace zim
