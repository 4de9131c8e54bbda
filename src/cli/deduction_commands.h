#pragma once
// zim-cli's deduction commands: the deductions dialog of an issued invoice
// driven from the command line, through the same steps as the window (the
// button's checks, the rules of each row, OK and closing, which stores the
// invoice with its new total).
#include <string>

namespace zim {

struct Sistema;
struct Opcoes;
class CliPrompter;

// `deducao incluir|listar|excluir`, its options read; returns the exit status.
int ComandoDeducao(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes);

}  // namespace zim
