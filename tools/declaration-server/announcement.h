#pragma once
// The announcement of a declaration: before sending a file, the program
// says its version (CD_VERSAO), the month (DT_MES, dd/mm/aaaa) and the
// version of its service table (CD_SERV), and the answer's status says
// whether it may send: 200 yes; 291 yes, with a notice; 292 no, the program
// version is no longer accepted; 293 no, the service table is not; 400 the
// month is missing or not a date.
#include <string>
#include <vector>

#include "answer.h"

namespace zim {

struct VersoesAceitas {
    std::vector<std::string> programa;          // accepted without a word
    std::vector<std::string> programaComAviso;  // accepted with a notice
    std::vector<std::string> tabelas;           // service-table versions
};

// The verdict, the month first, then the program version, then the table.
// Blanks around a version do not count.
Resposta JulgaAnuncio(const VersoesAceitas& aceitas, const std::string& versao, const std::string& mes,
                      const std::string& tabela);

// Whether an announcement answered with `status` lets the file be sent.
inline bool PermiteEnvio(int status) { return status >= 200 && status < 300 && status != 292 && status != 293; }

// The service-table version a file made with the shipped reference tables
// carries: the first five characters of DC_SERV of the service row "0".
std::string VersaoDasTabelasDeReferencia();

}  // namespace zim
