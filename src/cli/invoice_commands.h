#pragma once
// zim-cli nota incluir|alterar|excluir|listar: the invoices of a declared
// service, through the same rules as the invoice grid.
#include <string>

namespace zim {

struct Sistema;
struct Opcoes;
class CliPrompter;

int ComandoNota(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes);

}  // namespace zim
