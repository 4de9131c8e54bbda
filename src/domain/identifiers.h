#pragma once
// Federal identifiers (CNPJ of a legal entity, CPF of a person) and the
// municipal registration (CCM): their check digits and the acceptance rule
// of a CCM. The check routines never throw: any text gives a result.
#include <string>
#include <string_view>
#include <vector>

namespace zim {

// 1: a CCM with the right check digit; 2: a character that is not a digit or
// a wrong check digit; 3: not 8 characters long.
int VerificaCCM(std::string_view texto);
// 11 digits with both check digits right.
bool VerificaCPF(std::string_view texto);
// 14 digits with both check digits right.
bool VerificaCNPJ(std::string_view texto);

// Values that pass their check digits but are refused wherever an identifier
// is checked.
bool IdentificadorRecusado(std::string_view texto);

// A CNPJ or CPF accepted by either check routine (counterparts of documents).
inline bool CnpjOuCpfValido(std::string_view texto) { return VerificaCNPJ(texto) || VerificaCPF(texto); }

// A typed CCM completed with leading zeros to 8 characters.
std::string CompletaCCM(std::string_view ccm);

// How a window applies the CCM acceptance rule:
// - PrimeiraFalha: the conditions in order, stopping at the first failure
//   (declarant register, payment-slip dialog on confirmation);
// - UltimaFalha: an empty CCM is accepted; otherwise every condition is
//   tested and the message of the last failing one is kept (`ValidaCCM`);
// - Independente: an empty CCM is not checked; otherwise each failing check
//   gives its own message (centralising CCM of a special regime).
enum class PoliticaCCM { PrimeiraFalha, UltimaFalha, Independente };

struct AceitacaoCCM {
    bool aceito = true;
    std::vector<std::string> mensagens;  // in the order they are shown
};

AceitacaoCCM AceitaCCM(std::string_view ccm, PoliticaCCM politica);

}  // namespace zim
