#pragma once
// zim-cli importar and exportar: the text files of billing systems, read
// as the import window reads them (its report printed) and written as the
// export window writes them.
#include <string>

namespace zim {

struct Sistema;
struct Opcoes;

int ComandoImportar(Sistema& sistema, const std::string& tipo, const Opcoes& opcoes);
// zim-cli exportar: one declarant's month written as the import reads it.
int ComandoExportar(Sistema& sistema, const std::string& tipo, const Opcoes& opcoes);

}  // namespace zim
