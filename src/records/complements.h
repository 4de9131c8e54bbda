#pragma once
// The complements of an issued invoice (nf_complemento) and the four dialogs
// that complete them: the coupon range (TfrmCupomFiscal), the lost invoices
// (TfrmNFExtraviada), the exempt invoice's object and licence (TfrmAlvara)
// and the range of a simplified or series-E invoice (TfrmNF_Complemento).
//
// The dialogs edit the current row of the main module's tblNF_Complemento,
// which follows the current invoice. Each function here takes what the
// dialog's boxes hold, writes it into that row as bound boxes would (the row
// goes into edit only when a value differs), and runs the dialog's steps;
// the window only shows the boxes and moves the focus. The same functions
// answer the dialogs where no window is shown (RespondeComplemento).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zim {

class Cursor;
class Prompter;
class Tdtm;

// The record dialogs by their window names, as AppSession::onShowRecordDialog names them.
namespace dialogo {
inline constexpr const char* CupomFiscal = "TfrmCupomFiscal";
inline constexpr const char* NFExtraviada = "TfrmNFExtraviada";
inline constexpr const char* Alvara = "TfrmAlvara";
inline constexpr const char* NF_Complemento = "TfrmNF_Complemento";
}  // namespace dialogo

// How a dialog's confirmation ended: it may close, or it stays open with the
// focus in the box named (the control's name, e.g. "edtNR_NF_FINAL").
struct DesfechoDialogo {
    bool fecha = true;
    std::string foco;
    static DesfechoDialogo fica(std::string caixa) { return {false, std::move(caixa)}; }
};

// Control names of the boxes the complement dialogs put the focus in.
inline constexpr const char* CaixaNrNfFinal = "edtNR_NF_FINAL";
inline constexpr const char* CaixaLivroNFExtraviada = "edtDC_COMPL_NF";
inline constexpr const char* CaixaObjetoIsencao = "dbcTP_ISEN_NF";
inline constexpr const char* CaixaNumeroAlvara = "mskDC_COMPL_NF";

// The exemption objects as the list offers them; the first word is stored.
inline constexpr const char* ObjetoHIS = "HIS         -  Habitação de Interesse Social";
inline constexpr const char* ObjetoOUTRO = "OUTRO  -  Serviços isentos ou não tributáveis";

// The labels the lost-invoice dialog's messages name.
inline constexpr const char* RotuloNumeroFinal = "Número  Final ";
inline constexpr const char* RotuloLivro57 = "Número e Página do Livro 57";

// A whole number as typed in a box: nullopt when blank; anything that is
// not a whole number is refused with the conversion's message.
std::optional<std::int64_t> InteiroDigitado(const std::string& texto);

// What the boxes of a complement dialog show for the current complement row.
struct CaixasComplemento {
    std::string nrNfFinal;  // NR_NF_FINAL as digits, empty when null
    std::string dcComplNf;  // DC_COMPL_NF: the book reference, or the licence's digits
    std::string tpIsenNf;   // TP_ISEN_NF as stored ("HIS", "OUTRO") or as typed
};
CaixasComplemento CaixasDoComplemento(Tdtm& dtm);

// "OK" of the coupon dialog: a final number below the invoice's number is
// refused; an empty one is accepted. Stores the row when it is being edited
// or inserted.
DesfechoDialogo OkCupomFiscal(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal);
// The coupon dialog's closing runs its "OK" again: after a successful one
// only the checks repeat on what is stored.
DesfechoDialogo FechaCupomFiscal(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal);

// "OK" of the range dialog of simplified and series-E invoices: as the coupon's.
DesfechoDialogo OkNF_Complemento(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal);

// "OK" of the lost-invoice dialog: final number given and not below the
// initial one, book reference given; stores the row with its reminder.
DesfechoDialogo OkNFExtraviada(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal,
                               const std::string& livro);
DesfechoDialogo FechaNFExtraviada(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal,
                                  const std::string& livro);

// The exemption object as stored: its first word, cut to the field.
std::string ObjetoDaIsencao(const std::string& texto);

// Leaving the object list of the exempt-invoice dialog: false (with the
// warning) when the object is neither empty, "HIS" nor "OUTRO"; the focus
// then goes back to the list. An empty object empties the licence box.
bool SaiObjetoIsencao(Prompter& prompter, const std::string& objeto);

// "OK" of the exempt-invoice dialog. `licenca` is the licence box's digits.
// An empty object deletes the complement, closes the complement view and
// puts the invoice into edit with its situation emptied, so that its
// situation rule asks for another one.
DesfechoDialogo OkAlvara(Tdtm& dtm, Prompter& prompter, const std::string& objeto, const std::string& licenca);

// Answers the dialog `dialogo` without a window: the boxes show the current
// complement row, overlaid with `campos` (NR_NF_FINAL, DC_COMPL_NF,
// TP_ISEN_NF as typed; a box the dialog does not have is ignored), then the
// dialog's "OK" runs, and its closing where it has one. False when a check
// keeps the dialog open; the row is then left as the boxes filled it.
bool RespondeComplemento(Tdtm& dtm, Prompter& prompter, const std::string& dialogo,
                         const std::map<std::string, std::string>& campos);

// The complement kinds an invoice has, in the order the "Complemento"
// button handles them: "CF", "E", "I", "NFSS", "NFS_E".
std::vector<std::string> ComplementosDaNota(const std::string& tipo, const std::string& serie,
                                            const std::string& situacao);
// The dialog of a complement kind.
const char* DialogoDoComplemento(const std::string& tipo);
// The box names of a dialog that RespondeComplemento reads ("NR_NF_FINAL"...).
std::vector<std::string> CamposDoDialogo(const std::string& dialogo);

// The "Complemento" button for the current invoice (a pending edit of it is
// stored first). No kind applies: the warning "Não existe complemento para
// esta Nota Fiscal" and false. Otherwise, kind after kind, the complement row
// of that kind is made current (a new one is appended when there is none,
// left for the dialog to complete) and session.onShowRecordDialog shows its
// dialog.
bool ComplementoDaNota(Tdtm& dtm, Prompter& prompter);

// The final number an invoice prints with in reports: its own number, or the
// final number (1 or more) of its complements walked by kind, the last one
// found counting. The range kinds "CF", "NFSS", "NFS_E" count, and so does a
// lost-invoice complement "E": its dialog asks for the last lost number, not
// below the first, so the row prints as the range of numbers lost. "I"
// carries no number.
struct ComplementoNumerado {
    std::string tipo;  // IN_COMPL_NF
    std::optional<std::int64_t> nrNfFinal;
};
std::int64_t NumeroFinalNF(std::int64_t nrNf, const std::vector<ComplementoNumerado>& complementos);
// The same for the invoice in `nf`, its complements read by the invoice key
// (no view moves: grids compute it for any row they show).
std::int64_t NumeroFinalNF(Tdtm& dtm, const Cursor& nf);

}  // namespace zim
