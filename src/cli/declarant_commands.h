#pragma once
// zim-cli's declarant and month commands: the register tab, the declarant
// list and the fiscal tab's month routines, driven from the command line.
#include <string>
#include <vector>

namespace zim {

struct Sistema;
class CliPrompter;

// `declarante incluir|listar|excluir ...`; returns the exit status.
int ComandoDeclarante(Sistema& sistema, CliPrompter& prompter, const std::vector<std::string>& args);
// `mes abrir|excluir ...`; returns the exit status.
int ComandoMes(Sistema& sistema, CliPrompter& prompter, const std::vector<std::string>& args);

}  // namespace zim
