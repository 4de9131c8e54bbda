#pragma once
// zim-cli's commands of the records that hang off a declared service and
// its invoices: the special regimes of a service ("Regime Especial e
// Isenções") and the complements of an invoice ("Complemento"), driven with
// the same core routines as their dialogs.
namespace zim {

struct Sistema;
struct Opcoes;
class CliPrompter;

// `regime definir`: the regime row of the service prepared as the button
// does, the check boxes and boxes given as CAMPO=valor, then "Confirma".
int ComandoRegime(Sistema& sistema, CliPrompter& prompter, const Opcoes& opcoes);

// `nota complemento`: the "Complemento" button on the invoice named by
// --tipo, --serie and --numero, its dialogs answered from CAMPO=valor.
int ComandoComplementoNota(Sistema& sistema, CliPrompter& prompter, const Opcoes& opcoes);

}  // namespace zim
