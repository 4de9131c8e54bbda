#pragma once
// zim-cli's declarant and month commands: the register tab, the declarant
// list and the fiscal tab's month routines, driven from the command line.
#include <string>
#include <vector>

namespace zim {

struct Sistema;
struct Opcoes;
class CliPrompter;

// `declarante incluir|listar|excluir`, its options read; returns the exit status.
int ComandoDeclarante(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes);
// `mes abrir|marcar|excluir`, its options read; returns the exit status.
int ComandoMes(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes);

}  // namespace zim
