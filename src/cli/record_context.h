#pragma once
// What the record commands open before they act: the declarant named by
// --cnpj and --ccm, the month of --mes and the declared service of
// --servico, in the main data module, as the fiscal tab would.
#include <string>

#include "base/date.h"

namespace zim {

class Tdtm;
struct Opcoes;

struct DeclaranteAberto {
    std::string cnpj, ccm, tpDec;
};

// The declarant named by --cnpj and --ccm (absent for a declarant without
// CCM), opened in the main module; refused when there is none.
DeclaranteAberto abreDeclarante(Tdtm& dtm, const Opcoes& o);

// --mes as MM/aaaa, the same in every command.
Date mesInformado(const Opcoes& o);

// The declarant, its month and the declared service of family "N" or "I"
// named by --servico (family "D": the month's documents, whose row is
// declared again when missing), with the views of that service's documents
// open; refused with a message naming what is missing.
DeclaranteAberto abreServico(Tdtm& dtm, const Opcoes& o, const std::string& familia);

}  // namespace zim
