#pragma once
// The declaration files a user chooses to send: the values of each file's
// header, the month they name in the store, and whether that month was
// already transmitted, which asks or refuses before the file is listed.
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"

namespace zim {

class Database;
class Prompter;

// What the first two lines of a declaration file say about it.
struct CabecalhoDeclaracao {
    std::string cnpjCpf;      // characters 5 to 18 of the first line: 14 digits, a CPF zero-padded
    Date mes;                 // characters 24 to 33, dd/mm/aaaa
    std::string retificacao;  // character 34: "S" or "N"
    std::string ccm;          // characters 20 to 27 of the second line, blanks trimmed
    // As they stand in the first line, for the server's announcement:
    std::string versaoPrograma;  // characters 19 to 23
    std::string mesComoEscrito;  // characters 24 to 33
    std::string versaoTabela;    // characters 35 to 39
};

// Reads the header of a declaration file; erro with the reason when the file
// cannot be opened or read (a line shorter than a position gives what it has).
CabecalhoDeclaracao LeCabecalhoDeclaracao(const std::string& caminho);

// The stored key of the month a header names: the declaration file writes
// the CNPJ/CPF zero-padded to 14 digits and a declarant without CCM as "0",
// so a header "000" + 11 digits is a CPF unless a CNPJ of those 14 digits is
// registered; the CCM is taken as written. nullopt when the month is not in
// the store (a file generated on another computer).
struct MesDoCabecalho {
    std::string cnpjCpf, ccm;
    std::string transmitido;  // IN_TRANS_DS as stored: "N", "S", "R" or empty
};
std::optional<MesDoCabecalho> LocalizaMesDoCabecalho(Database& db, const CabecalhoDeclaracao& cabecalho);

// The checks of the files chosen for transmission, in the order chosen:
// each accepted file is appended to `lista`; refusals and questions go
// through the prompter, and one refusal never affects the next file.
void ValidaSelecaoTransmissao(Database& db, Prompter& prompter, const std::vector<std::string>& escolhidos,
                              std::vector<std::string>& lista);

// The checks of the protocol files chosen for printing, in the order chosen:
// a file that is not there stops the examination of the rest of the
// choice; one that is not a protocol, or already listed, is skipped.
void ValidaSelecaoImpressao(Prompter& prompter, const std::vector<std::string>& escolhidos,
                            std::vector<std::string>& lista);

}  // namespace zim
