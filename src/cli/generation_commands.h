#pragma once
// zim-cli gerar: the declaration file of a month, for one declarant or for
// every declarant that has the month.
namespace zim {

struct Sistema;
struct Opcoes;
class CliPrompter;

int ComandoGerar(Sistema& sistema, CliPrompter& prompter, const Opcoes& opcoes);

}  // namespace zim
