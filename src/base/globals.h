#pragma once
// Process-wide constants, the program folder and the shared money helper.
#include <string>

namespace zim {

// Written as a 5-byte field into every declaration file.
inline constexpr const char* VersaoSistema = "01.60";
// First month of incidence whose places carry a state (dd/mm/yyyy).
inline constexpr const char* DataVigenciaVersao = "01/04/2006";
inline constexpr const char* TituloAplicacao = "Sistema ZIM 1.6";
inline constexpr const char* TituloPrincipal = "ZIM - Sistema de Informação Mensal Zonal";

// The program's folder with its trailing separator: ZIM_DIR when set (tests,
// several installations side by side), else the folder of the running program.
const std::string& DiretorioSistema();
// Settings file beside the program: named after the desktop program, with ".INI".
std::string ArquivoConfiguracao();
// The data folder that the store alias "ZIM16" points to, and its database.
std::string PastaDados();
std::string ArquivoBancoDados();

// Cuts a money value to two decimals toward zero, after rounding away the
// floating-point noise at 15 significant digits: 0.29 stays 0.29, 10.559 gives
// 10.55 and -10.559 gives -10.55.
double TruncaValor(double value);

}  // namespace zim
