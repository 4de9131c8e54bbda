#pragma once
// zim-cli bilhete incluir|excluir|listar: the tickets of a declared service
// (authorised batches and consumed tickets), through the same rules as the
// two ticket grids.
#include <string>

namespace zim {

struct Sistema;
struct Opcoes;
class CliPrompter;

int ComandoBilhete(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes);

}  // namespace zim
