#pragma once
// The refresh of the service reference tables from the update tables, run
// when the main window is first shown (and by zim-cli on the same data).
#include <string>

namespace zim {

class Tdtm;
class Prompter;

inline constexpr const char* MsgAtualizacaoFalhou = "Sistema ZIM não foi atualizado corretamente!";

// Copies servico_1 and servico_detalhe_1 into servico and servico_detalhe
// when the update's version text is greater than the installed one, in
// batches of 100 written rows, the version row last. On failure it rolls back
// the open batch, shows the message and returns false; earlier batches stay.
bool AtualizaTabelasReferencia(Tdtm& dtm, Prompter& prompter);

struct VersoesTabelas {
    std::string servicos;    // lblDC_SERV
    std::string municipios;  // lblDC_MUN
};
// The version texts shown on the start panel.
VersoesTabelas LerVersoesTabelas(Tdtm& dtm);

}  // namespace zim
