#pragma once
// zim-cli documento incluir|excluir|listar: the month's documents of
// services taken, through the same rules as the documents grid.
#include <string>

namespace zim {

struct Sistema;
struct Opcoes;
class CliPrompter;

int ComandoDocumento(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes);

}  // namespace zim
