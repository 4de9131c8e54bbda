#pragma once
// The special regimes of a declared service (dado_fiscal_regime) and the
// dialog "Regime Especial" (TfrmRegime) that edits them: the preparation of
// the regime row by "Regime Especial e Isenções", the check boxes with their
// process boxes, the centralising CCM, the partial exemption, "Confirma" and
// "Cancela". The dialog edits the main module's tblDado_Fiscal_Regime, which
// follows the declared service; the window only shows and focuses boxes.
#include <array>
#include <optional>
#include <string>

#include "records/complements.h"

namespace zim {

class Prompter;
class Tdtm;

// The four regimes, in the order the dialog lists and checks them.
enum class RegimeEspecial { ConsolidacaoNF, CupomFiscal, CcmCentralizador, Conjugada };

struct DefinicaoRegime {
    RegimeEspecial regime;
    const char* flag;          // IN_REG_... ("S" checked, "N" not)
    const char* processo;      // DC_PROC_...
    const char* caixaMarca;    // the check box
    const char* caixaProcesso; // the process-number box
    const char* legenda;       // the check box's caption
};
const std::array<DefinicaoRegime, 4>& RegimesEspeciais();
const DefinicaoRegime& DefinicaoDe(RegimeEspecial r);

// The boxes of the centralising CCM and of the exemption percentage.
inline constexpr const char* CaixaCcmCentralizador = "mskCD_CCM_CENTRA";
inline constexpr const char* CaixaIsencao = "edtPC_ISEN_ISS";

// What the dialog starts with, once "Regime Especial e Isenções" has put the
// declared service's regime row into edit (or appended one with every flag
// "N"): whether the exemption box is enabled (the service on the month's
// first day is of kind "M" with exemption "S") and which process boxes are
// enabled (the centralising one together with the CCM box).
struct AberturaRegime {
    bool isencaoHabilitada = false;
    std::array<bool, 4> processoHabilitado{};
};

// "Regime Especial e Isenções" for the declared service current in
// tblDado_Fiscal: looks the service up on the month's first day, stores a
// pending edit of the declared service and opens its regime row for the dialog.
AberturaRegime PreparaRegime(Tdtm& dtm);

// A check box clicked to `marcado`; nothing happens unless the regime row is
// being edited or inserted. Checked: the flag becomes "S" and the returned
// box takes the focus (its process box; the CCM box for the centralising
// regime), enabled with the CCM box where it goes with it. Unchecked: the
// flag becomes "N" and the process number (and the centralising CCM) are
// emptied; their boxes are disabled. Returns whether the click acted.
struct MarcacaoRegime {
    bool agiu = false;
    std::string foco;
};
MarcacaoRegime MarcaRegime(Tdtm& dtm, RegimeEspecial regime, bool marcado);

// The CCM box changed: its trimmed digits go into CD_CCM_CENTRA.
void CcmCentralizadorDigitado(Tdtm& dtm, const std::string& texto);
// Leaving the CCM box: an empty box is not checked; otherwise the CCM is
// completed with leading zeros to 8 digits (into the field, which the box
// shows again) and every failing condition of the centralising-CCM rule
// warns. False when any failed: the focus goes back to the box.
bool SaiCcmCentralizador(Tdtm& dtm, Prompter& prompter, const std::string& texto);

// The exemption box as typed: nullopt when blank; a whole number from 0 to
// 100, or erro (out of range, or not a whole number at all).
std::optional<int> IsencaoDigitada(const std::string& texto);
// Leaving the exemption box: the check above, and the value into PC_ISEN_ISS.
void SaiIsencao(Tdtm& dtm, const std::string& texto);

// What the dialog's boxes hold, in the order of RegimesEspeciais.
struct CaixasRegime {
    std::array<std::string, 4> processos;
    std::string ccm;      // the CCM box's digits
    std::string isencao;  // the exemption box as typed
};
// The boxes as the regime row fills them.
CaixasRegime CaixasDoRegime(Tdtm& dtm);

// "Confirma": the boxes go into the regime row, the exemption and the
// centralising CCM are checked as leaving their boxes checks them (the
// button is reached by leaving them), then the process numbers of the
// checked regimes and the centralising CCM are demanded in the dialog's
// order. A row with no regime checked and no exemption is deleted; any other
// is stored. The regime view is then closed. A refused exemption raises erro.
DesfechoDialogo ConfirmaRegime(Tdtm& dtm, Prompter& prompter, const CaixasRegime& caixas);

// "Cancela": the regime row's pending changes are abandoned and its view closed.
void CancelaRegime(Tdtm& dtm);

// The status-bar text of a process box.
inline constexpr const char* DicaProcessos = "Número dos processos separados por vírgula";

}  // namespace zim
