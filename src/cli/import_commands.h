#pragma once
// zim-cli importar: text files of billing systems imported as the import
// window imports them, its report printed.
#include <string>

namespace zim {

struct Sistema;
struct Opcoes;

int ComandoImportar(Sistema& sistema, const std::string& tipo, const Opcoes& opcoes);

}  // namespace zim
