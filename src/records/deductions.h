#pragma once
// What the deductions dialog (TfrmDeducoes) does, without a window, so the
// desktop and zim-cli run the same steps: the checks of the invoice grid's
// "Valor de Deduções" button and the invoice stored quietly before the
// dialog opens, the views opened when it shows, OK with its limit, closing
// with the invoice stored again in normal mode, and the search of the party
// dialog (TfrmRazaoDed) among the parties the declarant already used.
#include <cstdint>
#include <string>
#include <vector>

#include "base/currency.h"
#include "base/date.h"
#include "domain/counterparts.h"

namespace zim {

class Cursor;
class Database;
class Tdtm;

// The button's checks on the current invoice (not cancelled, not a coupon,
// with a day on which its service is available), each a warning that ends
// the action; then quiet mode on and the invoice stored when it is being
// edited. True when the dialog may open, quiet mode staying on until
// EncerraDeducoes. False when the user was told why; quiet mode is off.
bool PreparaDeducoes(Tdtm& dtm);

// The dialog shows: both deduction views open on the current invoice (each
// tells its total through AppSession::onDeductionTotal).
void AbreVisoesDeducoes(Tdtm& dtm);

// "Valor máximo para deduções na {TP_NF} série {TP_SERIE_NF}, número {NR_NF}
// é de R$: {VL_NF}" of the current invoice.
std::string TextoValorMaximoDeducoes(Tdtm& dtm);
// A total as the dialog shows it: "###,###,##0.00", its centavos taken
// halves away from zero.
std::string TextoTotalDeducoes(Currency total);

// OK: the total (pending rows stored first, a refusal propagates), refused
// with the error box when it exceeds the invoice's value (false: the dialog
// stays open, the rows already stored stay stored); otherwise the views are
// closed and the invoice is put into edit with its value assigned again, so
// it shows the new total and its rules run (true: the dialog closes).
bool ConfirmaDeducoes(Tdtm& dtm);

// Closing the dialog by any means: OK's steps again while the views are open
// (an excess shows the error box, the invoice is then left alone, and the
// views close all the same). A pending deduction row that its rules refuse
// propagates with the views still open: the dialog stays.
void FechaDeducoes(Tdtm& dtm);

// After the dialog: FechaDeducoes when it has not run, then quiet mode off
// (whatever happens) and the invoice, when OK put it into edit, stored in
// normal mode, so its after-store effects run and VL_DED_NF takes the new
// total; a refusal of the invoice propagates.
void EncerraDeducoes(Tdtm& dtm);

// The pick lists of the grids' "Estado" and "Município" columns for the
// current invoice's month: every state; before the cut-over the three place
// categories, from it on "ÁGUA ROXA" and then the municipalities of `estado`.
std::vector<std::string> EstadosDeducao(Tdtm& dtm);
std::vector<std::string> MunicipiosDeducao(Tdtm& dtm, const std::string& estado);
// Whether the current invoice's month carries states (the "Estado" column shows).
bool DeducoesComEstado(Tdtm& dtm);

// The question before a deduction row is deleted.
inline constexpr const char* PerguntaExclusaoDeducao = "Confirma a exclusão da nota de dedução selecionada?";

// --- the party search (TfrmRazaoDed) ---------------------------------------------------

inline constexpr const char* SemDeducaoCadastrada = "Não há dedução cadastrada.";
inline constexpr const char* ReexibirTodasAsPartes =
    "Para reexibir todos apague os valores inseridos nos campos e clique em Pesquisar";

struct ParteDeducao {
    std::string cnpjCpf, nome, estado, municipio;
    friend bool operator==(const ParteDeducao&, const ParteDeducao&) = default;
};

// The search boxes; an empty box does not filter.
struct FiltroParteDeducao {
    std::string nome, cnpjCpf, estado, municipio;
    bool vazio() const { return nome.empty() && cnpjCpf.empty() && estado.empty() && municipio.empty(); }
};

// The parties of the current invoice's declarant in its deductions (distinct
// issuer, name, state and municipality), those without a state before the
// month of DataVigenciaVersao and those with one from it on, by state and
// name. Each box given keeps the rows whose column begins with its text,
// taken literally (case, blanks, "%", "_" and quotes included); the texts are
// bound as parameters, never written into the statement. The state box does
// not filter before the cut-over, where no row has a state.
std::vector<ParteDeducao> PesquisaRazaoDed(Database& db, const std::string& cnpjCpfDec, const std::string& ccmDec,
                                           const Date& mes, const FiltroParteDeducao& filtro = {});
// The same for the declarant and month of the current invoice.
std::vector<ParteDeducao> PesquisaRazaoDed(Tdtm& dtm, const FiltroParteDeducao& filtro = {});

// OK of the party dialog: a party with an issuer is copied into the row of
// the target view (put into edit when it is not): name, issuer, the state
// from the cut-over on, then the municipality, each through its change
// rules. A party without issuer copies nothing; false then.
bool CopiaParteDeducao(Tdtm& dtm, TipoDeducao alvo, const ParteDeducao& parte);

}  // namespace zim
