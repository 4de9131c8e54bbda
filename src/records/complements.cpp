/*
 * Gives the steps behind the complement dialogs of an issued invoice. Each Ok function writes the
 * boxes into the current nf_complemento row through EscreveCaixa, checks them in a fixed order,
 * and posts the row only when it is being edited. On a refusal it returns the box to focus and
 * leaves the row as written. RespondeComplemento feeds the same functions from a field map when no
 * window is shown. ComplementoDaNota picks the kinds an invoice has and asks the session to show
 * each dialog. NumeroFinalNF reads the complements to find the number reports print.
 */
#include "records/complements.h"

#include "base/errors.h"
#include "base/format.h"
#include "base/prompter.h"
#include "base/session.h"
#include "domain/input_check.h"
#include "records/box_values.h"
#include "records/nf_emitida_rules.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The complement the dialogs edit: the current row of the view that follows
// the current invoice.
Cursor& complementoAtual(Tdtm& dtm) {
    // Throws when the view is closed, or when it is neither editing nor on a row (rowid 0). An
    // appended row not yet posted still counts, because it is in edit.
    Cursor& c = dtm.tblNF_Complemento;
    if (!c.active() || (!c.inEdit() && c.currentRowid() == 0))
        throw erro("Nenhum complemento de Nota Fiscal está aberto.");
    return c;
}

void gravaSeEditando(Cursor& c) {
    if (c.inEdit()) c.post();
}

// The coupon and range dialogs share their "OK".
DesfechoDialogo okDeFaixa(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal) {
    Cursor& c = complementoAtual(dtm);
    const auto final = InteiroDigitado(nrNfFinal);
    // The value is written before the check, so a refused number stays in the row for the dialog
    // to show again. A blank box stores null and is accepted.
    EscreveCaixa(c, "NR_NF_FINAL", final);
    // With invoice number 100, a final of 99 is refused and the focus goes back to the
    // final-number box; 100 itself is accepted.
    if (final && *final < c.asInt("NR_NF")) {
        prompter.warning("Número Final deve ser maior que o Número Inicial.");
        return DesfechoDialogo::fica(CaixaNrNfFinal);
    }
    gravaSeEditando(c);
    return {};
}

}  // namespace

// "  " gives nullopt; "12a" throws with the text quoted in the message.
std::optional<std::int64_t> InteiroDigitado(const std::string& texto) {
    if (CaixaVazia(texto)) return std::nullopt;
    auto n = parseInteger(texto);
    if (!n) throw erro("'" + texto + "' não é um número inteiro válido.");
    return *n;
}

CaixasComplemento CaixasDoComplemento(Tdtm& dtm) {
    Cursor& c = complementoAtual(dtm);
    // A null final number shows as an empty box rather than "0".
    return {c.isNull("NR_NF_FINAL") ? std::string() : std::to_string(c.asInt("NR_NF_FINAL")),
            c.asString("DC_COMPL_NF"), c.asString("TP_ISEN_NF")};
}

DesfechoDialogo OkCupomFiscal(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal) {
    return okDeFaixa(dtm, prompter, nrNfFinal);
}

DesfechoDialogo FechaCupomFiscal(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal) {
    // Runs the same checks again; after a successful "OK" the row is no longer in edit, so nothing
    // new is stored unless a value differs.
    return OkCupomFiscal(dtm, prompter, nrNfFinal);
}

DesfechoDialogo OkNF_Complemento(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal) {
    return okDeFaixa(dtm, prompter, nrNfFinal);
}

DesfechoDialogo OkNFExtraviada(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal,
                               const std::string& livro) {
    Cursor& c = complementoAtual(dtm);
    const auto final = InteiroDigitado(nrNfFinal);
    EscreveCaixa(c, "NR_NF_FINAL", final);
    // The book reference is stored upper-cased and cut to the field's width.
    EscreveCaixa(c, "DC_COMPL_NF", TextoDoCampo(c, "DC_COMPL_NF", upperLatin(livro)));
    // Both boxes are written before any check, so a refusal keeps both typed values. The order is:
    // final missing, final below the initial number, book blank.
    if (!final) {
        prompter.warning(std::string("Campo ") + RotuloNumeroFinal + " deve ser preenchido.");
        return DesfechoDialogo::fica(CaixaNrNfFinal);
    }
    if (*final < c.asInt("NR_NF")) {
        prompter.warning("Número Final menor que o Número Inicial.");
        return DesfechoDialogo::fica(CaixaNrNfFinal);
    }
    // Checks the text as given, not the stored value.
    if (CaixaVazia(livro)) {
        prompter.warning(std::string("Campo ") + RotuloLivro57 + " deve ser preenchido");
        return DesfechoDialogo::fica(CaixaLivroNFExtraviada);
    }
    // The reminder appears only when something was stored, so confirming an unchanged, already
    // stored row stays silent.
    if (c.inEdit()) {
        c.post();
        prompter.warning("O preenchimento destes dados não desobriga a entrada do processo na Prefeitura!");
    }
    return {};
}

DesfechoDialogo FechaNFExtraviada(Tdtm& dtm, Prompter& prompter, const std::string& nrNfFinal,
                                  const std::string& livro) {
    return OkNFExtraviada(dtm, prompter, nrNfFinal, livro);
}

// --- the exempt invoice ---------------------------------------------------------------------

std::string ObjetoDaIsencao(const std::string& texto) {
    // Cut to the field's width and stripped of trailing blanks. A list entry reduces to its first
    // word only when that width ends within the blanks after the word.
    return trimRight(utf8Left(texto, size_t(tableDef("nf_complemento").field("TP_ISEN_NF")->width)));
}

namespace {
bool objetoValido(const std::string& objeto) { return objeto == "HIS" || objeto == "OUTRO"; }
constexpr const char* kObjetoInvalido = "Objeto de Isenção Inválido!";
}  // namespace

bool SaiObjetoIsencao(Prompter& prompter, const std::string& objeto) {
    const std::string o = ObjetoDaIsencao(objeto);
    // An empty object is allowed to leave the list.
    if (o.empty() || objetoValido(o)) return true;
    prompter.warning(kObjetoInvalido);
    return false;
}

DesfechoDialogo OkAlvara(Tdtm& dtm, Prompter& prompter, const std::string& objeto, const std::string& licenca) {
    Cursor& c = complementoAtual(dtm);
    EscreveCaixa(c, "TP_ISEN_NF", TextoDoCampo(c, "TP_ISEN_NF", objeto));
    EscreveCaixa(c, "DC_COMPL_NF", TextoDoCampo(c, "DC_COMPL_NF", licenca));
    const std::string o = c.asString("TP_ISEN_NF"), numero = c.asString("DC_COMPL_NF");
    // "HIS" needs a licence of more than 10 characters. The 11 digits of a full "9999/99999-99"
    // mask pass; 10 are refused as incomplete.
    if (o == "HIS" && numero.empty()) {
        prompter.warning("Número do Alvará deve ser preenchido");
        return DesfechoDialogo::fica(CaixaNumeroAlvara);
    }
    if (o == "HIS" && utf8Length(numero) <= 10) {
        prompter.warning("Número do Alvará incompleto");
        return DesfechoDialogo::fica(CaixaNumeroAlvara);
    }
    // Checked after the licence rules, which only apply to "HIS".
    if (o.empty()) {
        // No object, no exemption: the invoice must take another situation.
        c.remove();
        c.close();
        Cursor& nf = dtm.tblNF_emitida;
        // The invoice is left in edit, not posted, so the invoice's own confirmation decides its
        // new situation.
        nf.edit();
        nf.set("IN_SIT_NF", Value());
        return {};
    }
    // Reached only for a non-empty object that is neither "HIS" nor "OUTRO". "OUTRO" needs no
    // licence.
    if (!objetoValido(o)) {
        prompter.warning(kObjetoInvalido);
        return DesfechoDialogo::fica(CaixaObjetoIsencao);
    }
    gravaSeEditando(c);
    c.close();
    return {};
}

// --- without a window -------------------------------------------------------------------------

std::vector<std::string> CamposDoDialogo(const std::string& d) {
    // An unknown dialog name gives no fields.
    if (d == dialogo::CupomFiscal || d == dialogo::NF_Complemento) return {"NR_NF_FINAL"};
    if (d == dialogo::NFExtraviada) return {"NR_NF_FINAL", "DC_COMPL_NF"};
    if (d == dialogo::Alvara) return {"TP_ISEN_NF", "DC_COMPL_NF"};
    return {};
}

bool RespondeComplemento(Tdtm& dtm, Prompter& prompter, const std::string& d,
                         const std::map<std::string, std::string>& campos) {
    CaixasComplemento caixas = CaixasDoComplemento(dtm);
    // Overlays only the keys present in `campos`; the other boxes keep what the stored row shows.
    auto dado = [&](const char* campo, std::string& caixa) {
        auto it = campos.find(campo);
        if (it != campos.end()) caixa = it->second;
    };
    dado("NR_NF_FINAL", caixas.nrNfFinal);
    dado("DC_COMPL_NF", caixas.dcComplNf);
    dado("TP_ISEN_NF", caixas.tpIsenNf);
    DesfechoDialogo r;
    if (d == dialogo::CupomFiscal) {
        r = OkCupomFiscal(dtm, prompter, caixas.nrNfFinal);
        // As with the window, closing reruns the checks after a successful "OK".
        if (r.fecha) r = FechaCupomFiscal(dtm, prompter, caixas.nrNfFinal);
    } else if (d == dialogo::NFExtraviada) {
        r = OkNFExtraviada(dtm, prompter, caixas.nrNfFinal, caixas.dcComplNf);
        if (r.fecha) r = FechaNFExtraviada(dtm, prompter, caixas.nrNfFinal, caixas.dcComplNf);
    } else if (d == dialogo::NF_Complemento) {
        r = OkNF_Complemento(dtm, prompter, caixas.nrNfFinal);
    } else if (d == dialogo::Alvara) {
        // The licence box takes digits only; its mask's punctuation may be typed.
        const std::string licenca = digitosDaMascara("DC_COMPL_NF", caixas.dcComplNf, "9999/99999-99", 0);
        r = OkAlvara(dtm, prompter, caixas.tpIsenNf, licenca);
    } else {
        throw erro("Diálogo desconhecido: " + d);
    }
    return r.fecha;
}

// --- the "Complemento" button ----------------------------------------------------------------

std::vector<std::string> ComplementosDaNota(const std::string& tipo, const std::string& serie,
                                            const std::string& situacao) {
    std::vector<std::string> tipos;
    // Kinds accumulate: a "CF" invoice with situation "E" gets both the coupon and the
    // lost-invoice complements.
    if (tipo == "CF") tipos.push_back(complemento::CupomFiscal);
    if (situacao == "E") tipos.push_back(complemento::Extraviada);
    if (situacao == "I") tipos.push_back(complemento::Isenta);
    if (tipo == "NFSS") tipos.push_back(complemento::Simplificada);
    // A series-E invoice is an "NFS" whose series text starts with 'E'.
    if (tipo == "NFS" && !serie.empty() && serie[0] == 'E') tipos.push_back(complemento::SerieE);
    return tipos;
}

const char* DialogoDoComplemento(const std::string& tipo) {
    if (tipo == complemento::CupomFiscal) return dialogo::CupomFiscal;
    if (tipo == complemento::Extraviada) return dialogo::NFExtraviada;
    if (tipo == complemento::Isenta) return dialogo::Alvara;
    // Every other kind, the simplified and series-E ones included, uses the range dialog.
    return dialogo::NF_Complemento;
}

bool ComplementoDaNota(Tdtm& dtm, Prompter& prompter) {
    Cursor& nf = dtm.tblNF_emitida;
    if (!nf.active()) return false;
    // A complement belongs to a stored invoice.
    if (nf.inEdit()) nf.post();
    // An invoice that is not on a stored row has no kinds, so it gets the warning.
    const auto tipos = nf.currentRowid() == 0 ? std::vector<std::string>()
                                              : ComplementosDaNota(nf.asString("TP_NF"), nf.asString("TP_SERIE_NF"),
                                                                   nf.asString("IN_SIT_NF"));
    if (tipos.empty()) {
        prompter.warning("Não existe complemento para esta Nota Fiscal");
        return false;
    }
    Cursor& c = dtm.tblNF_Complemento;
    for (const std::string& tipo : tipos) {
        if (!c.active()) c.open();  // a dialog before may have closed it
        // The complement is found by kind among the rows the view shows for the current invoice.
        if (!c.locate({"IN_COMPL_NF"}, {tipo})) {
            c.append();
            c.set("IN_COMPL_NF", tipo);
            // New range rows of these two kinds start with the final number equal to the invoice's
            // own number.
            if (tipo == complemento::Simplificada || tipo == complemento::SerieE)
                c.set("NR_NF_FINAL", nf.asInt("NR_NF"));
        }
        // Without a handler no dialog appears, yet the rows made current or appended here still
        // count as handled and true comes back.
        if (dtm.session.onShowRecordDialog) dtm.session.onShowRecordDialog(DialogoDoComplemento(tipo));
    }
    return true;
}

// --- the final number in reports ---------------------------------------------------------------

std::int64_t NumeroFinalNF(std::int64_t nrNf, const std::vector<ComplementoNumerado>& complementos) {
    // Complements are taken in the order given, so with several range kinds the last one with a
    // final of 1 or more wins. With invoice 50 and a "CF" final of 60 the result is 60; a final of
    // 0 or null keeps 50.
    std::int64_t final = nrNf;
    for (const ComplementoNumerado& c : complementos) {
        const bool faixa = c.tipo == complemento::CupomFiscal || c.tipo == complemento::Extraviada ||
                           c.tipo == complemento::Simplificada || c.tipo == complemento::SerieE;
        if (faixa && c.nrNfFinal && *c.nrNfFinal >= 1) final = *c.nrNfFinal;
    }
    return final;
}

std::int64_t NumeroFinalNF(Tdtm& dtm, const Cursor& nf) {
    // A separate statement by the invoice's key fields, so neither the invoice cursor nor the
    // complement view moves.
    auto st = dtm.DBZIM.prepared(
        "SELECT IN_COMPL_NF, NR_NF_FINAL FROM nf_complemento WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? "
        "AND TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF = ? ORDER BY IN_COMPL_NF");
    int i = 1;
    for (const char* f : {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "TP_NF", "TP_SERIE_NF", "NR_NF"}) st->bind(i++, nf.field(f));
    std::vector<ComplementoNumerado> complementos;
    // A null final number becomes nullopt, so that complement leaves the result unchanged.
    while (st->step()) {
        const Value final = st->column(1);
        complementos.push_back({st->column(0).asString(),
                                final.isNull() ? std::nullopt : std::optional<std::int64_t>(final.asInt())});
    }
    return NumeroFinalNF(nf.asInt("NR_NF"), complementos);
}

}  // namespace zim
