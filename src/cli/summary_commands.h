#pragma once
// zim-cli's summaries of a month: `resumo devido` and `resumo retido` print
// the report of the "Resumo" tab as tab-separated text, or write it as PDF.
#include <string>

namespace zim {

struct Sistema;
struct Opcoes;

int ComandoResumo(Sistema& sistema, const std::string& sub, const Opcoes& opcoes);

}  // namespace zim
