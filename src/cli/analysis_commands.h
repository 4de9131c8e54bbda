#pragma once
// zim-cli's month analysis: `analisar` prints the result lines as the
// analysis window shows them, then the verdict; exit status 1 when the month
// has errors.
namespace zim {

struct Sistema;
struct Opcoes;

int ComandoAnalisar(Sistema& sistema, const Opcoes& opcoes);

}  // namespace zim
