#pragma once
// The ticket exemption of a declared ticket service ("Isenções" of the
// tickets sub-tab, dialog TfrmIsenBilhetes): a reduced rate kept in the
// service's special-regime row (PC_ISEN_ISS holds the rate itself for
// tickets) and carried into every consumed ticket of the service.
#include <optional>
#include <string>

namespace zim {

class Prompter;
class Tdtm;

inline constexpr const char* SemIsencaoParcial = "Não considerar isenção parcial";

// The rate the list shows when the dialog opens: the regime row's
// PC_ISEN_ISS as a plain number; nullopt when the service has no regime row
// (the list keeps the text it had).
std::optional<std::string> IsencaoGravadaBilhetes(Tdtm& dtm);

// "Ok" with the list's text: SemIsencaoParcial drops the regime row, a rate
// from 0 to 100 is stored in it, and every consumed ticket of the service is
// stored again with its rate. False when the dialog stays open: a rate out
// of range ("Alíquota inválida!") or a ticket its checks refuse (the
// message was shown through `prompter`).
bool ConfirmaIsencaoBilhetes(Tdtm& dtm, Prompter& prompter, const std::string& texto);

}  // namespace zim
