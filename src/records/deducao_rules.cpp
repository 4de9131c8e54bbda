/*
 * Implements the record rules shared by the two deduction views, plus the helpers that map a
 * deduction kind to its code, view and grid. AnexaRegrasDeducao attaches one RegrasDeducao per
 * view, each fixed to its kind. While a row is edited, change reacts to single columns with
 * warnings. Before a row is stored, beforePost stamps TP_DED and runs the storing checks in a
 * fixed order, each reporting through a Fala bound to that kind's grid. postError turns a store
 * failure into a user error, and opening, storing and deleting recompute TotalDeducoes and pass it
 * to the session's onDeductionTotal callback when one is set.
 */
#include "records/deducao_rules.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "base/session.h"
#include "domain/cell_entry.h"
#include "domain/grids.h"
#include "domain/identifiers.h"
#include "domain/places.h"
#include "records/grid_talk.h"
#include "store/dtm.h"

namespace zim {

namespace {

// Template for the pair check; comNumeros puts the subcontracted note's number in place of {E} and
// the materials note's number in place of {M}.
constexpr const char* kParDeveSerIgual =
    "O valor da Nota de dedução subempreitadas número {E} e  Nota de dedução materiais número {M} devem ser "
    "iguais.\rIgualar o valor destas notas de dedução.\r\rCaso as duas notas já estejam gravadas, apague a nota de "
    "materiais, altere o valor da nota de subempreitadas e redigite a nota de materiais.";
constexpr const char* kSomaDoParExcede =
    "A soma das deduções da Nota de dedução subempreitadas número {E} e Nota de dedução materiais número {M} não "
    "pode ser maior que o valor da Nota de dedução.";

// Built once, on the first call. Emission dates before this day draw a warning while typing and a
// refusal when the row is stored.
const Date& primeiroDia1900() {
    static const Date d(1900, 1, 1);
    return d;
}

// The month of incidence of the invoice the deductions belong to.
std::optional<Date> mesDaNota(Tdtm& dtm) { return dtm.tblNF_emitida.field("DT_MES").asDate(); }

// A municipality given is valid for the month: a category text before the
// cut-over, a pair of estado_municipio with the state from it on.
bool municipioValido(Tdtm& dtm, const std::string& estado, const std::string& municipio, const Date& mes) {
    // Before the cut-over the state plays no part: only the municipality text is checked as a
    // place category.
    if (!LocalComEstado(mes)) return CategoriaDeLocal(municipio);
    return ValidaLocal(dtm, estado, municipio, mes) == ResultadoLocal::Valido;
}

// An empty state is never reported here; whether a state is required is decided in
// verificaPreenchimento. ValidaLocal is asked with no municipality, so only the state is judged.
bool estadoDesconhecido(Tdtm& dtm, const std::string& estado, const Date& mes) {
    return !estado.empty() && ValidaLocal(dtm, estado, {}, mes) == ResultadoLocal::EstadoDesconhecido;
}

// Replaces the first occurrence of each placeholder, and each template in this file holds exactly
// one of each. For example, 12 and 7 give "...subempreitadas número 12 e ... materiais número
// 7...".
std::string comNumeros(std::string texto, std::int64_t subempreitada, std::int64_t materiais) {
    texto.replace(texto.find("{E}"), 3, std::to_string(subempreitada));
    texto.replace(texto.find("{M}"), 3, std::to_string(materiais));
    return texto;
}

// An amount of a deduction row in ten-thousandths, as the total counts it.
Currency valorDe(const Cursor& ded, const char* campo) {
    // Rounds to ten-thousandths with ties to even, the same rule TotalDeducoes uses, so the value
    // and pair checks agree with the total.
    return Currency::fromDouble(ded.asDouble(campo), Rounding::HalfToEven);
}

// Does nothing when no listener is set on the session.
void avisaTotal(Tdtm& dtm) {
    if (dtm.session.onDeductionTotal) dtm.session.onDeductionTotal(TotalDeducoes(dtm));
}

// --- field rules ------------------------------------------------------------------------

void municipioMudou(Tdtm& dtm, Cursor& ded, Fala& fala) {
    // Without the invoice's month no place can be judged, so nothing is reported.
    auto mes = mesDaNota(dtm);
    if (!mes) return;
    const std::string estado = ded.asString("SG_ESTADO_DED"), municipio = ded.asString("NM_MUNI_DED");
    // These are the same checks verificaLocal applies on storing, reported here with avisa while
    // the row is still being typed.
    if (estadoDesconhecido(dtm, estado, *mes)) fala.avisa("SG_ESTADO_DED", "Estado inválido!");
    // An empty municipality is not judged here; verificaPreenchimento requires one before the row
    // is stored.
    if (!municipio.empty() && !municipioValido(dtm, estado, municipio, *mes))
        fala.avisa("NM_MUNI_DED", "Município inválido!");
}

// --- before storing ------------------------------------------------------------------------

void verificaPreenchimento(Tdtm& dtm, Cursor& ded, Fala& fala) {
    if (ded.isNull("NM_RZSOC_DED")) fala.recusa("NM_RZSOC_DED", "Razão Social deve ser preenchida!");
    if (ded.isNull("DT_EMIS_DED")) fala.recusa("DT_EMIS_DED", "Data deve ser preenchida!");
    // A negative document number counts as not filled.
    if (ded.isNull("NR_DOC_DED") || ded.asInt("NR_DOC_DED") < 0)
        fala.recusa("NR_DOC_DED", "Número da nota deve ser preenchido!");
    // The negated comparison refuses zero, negative amounts and NaN alike.
    if (!(ded.asDouble("VL_DOC_DED") > 0)) fala.recusa("VL_DOC_DED", "Valor da nota deve ser maior que zero!");
    if (!(ded.asDouble("VL_DED") > 0)) fala.recusa("VL_DED", "Valor da dedução deve ser maior que zero!");
    auto mes = mesDaNota(dtm);
    // The state is required only when the invoice's month is known and falls from the cut-over on.
    if (mes && LocalComEstado(*mes) && ded.isNull("SG_ESTADO_DED"))
        fala.recusa("SG_ESTADO_DED", "Estado deve ser preenchido!");
    if (ded.isNull("NM_MUNI_DED")) fala.recusa("NM_MUNI_DED", "Município deve ser preenchido!");
}

void verificaLocal(Tdtm& dtm, Cursor& ded, Fala& fala) {
    auto mes = mesDaNota(dtm);
    if (!mes) return;
    const std::string estado = ded.asString("SG_ESTADO_DED"), municipio = ded.asString("NM_MUNI_DED");
    if (estadoDesconhecido(dtm, estado, *mes)) fala.recusa("SG_ESTADO_DED", "Estado inválido!");
    // Unlike municipioMudou, an empty municipality is not skipped here, so it is judged as well.
    if (!municipioValido(dtm, estado, municipio, *mes)) fala.recusa("NM_MUNI_DED", "Município inválido!");
}

void verificaDataEValor(Tdtm& dtm, Cursor& ded, Fala& fala, TipoDeducao tipo) {
    const Date data = *ded.field("DT_EMIS_DED").asDate();
    auto diaDaNota = dtm.tblNF_emitida.field("DT_EMIS_NF").asDate();
    // When the invoice has no emission date, the upper bound is not checked.
    if (diaDaNota && data > *diaDaNota)
        fala.recusa("DT_EMIS_DED", "Data da nota de dedução está superior à data de emissão da nota fiscal!");
    if (data < primeiroDia1900())
        fala.recusa("DT_EMIS_DED", tipo == TipoDeducao::Subempreitada ? "Data de dedução inválida!"
                                                                       : "Data da nota de dedução inválida!");
    // Both sides are compared in ten-thousandths, so amounts typed equal compare equal even when
    // their doubles differ in the last bits.
    if (valorDe(ded, "VL_DED") > valorDe(ded, "VL_DOC_DED"))
        fala.recusa("VL_DED", "O valor da dedução não pode ser maior que o valor da Nota de dedução!");
}

void verificaEmitente(Tdtm& dtm, Cursor& ded, Fala& fala, TipoDeducao tipo) {
    // A row whose municipality is the abroad marker skips the CNPJ/CPF checks and the comparison
    // with the invoice's tomador.
    const bool exterior = ded.asString("NM_MUNI_DED") == Exterior;
    const Value emitente = ded.field("CD_CNPJ_CPF_DED");
    const std::string texto = emitente.asString();
    if (!exterior) {
        if (emitente.isNull()) fala.recusa("CD_CNPJ_CPF_DED", "O CNPJ/CPF deve ser preenchido!");
        // Refused when the identifier is in the refused set, blank after trimming, or not a valid
        // CNPJ/CPF. The two messages differ only in spacing.
        if (IdentificadorRecusado(texto) || AparaTexto(texto).empty() || !CnpjOuCpfValido(texto))
            fala.recusa("CD_CNPJ_CPF_DED",
                        tipo == TipoDeducao::Subempreitada ? "CNPJ /CPF inválido!" : "CNPJ / CPF inválido!");
    }
    const Cursor& nf = dtm.tblNF_emitida;
    // Compared as raw text. The rule applies only when neither the deduction's issuer nor the
    // invoice is abroad.
    if (!emitente.isNull() && !exterior && nf.asString("NM_MUNI_NF") != Exterior &&
        texto == nf.asString("CD_CNPJ_CPF_TOM"))
        fala.recusa("CD_CNPJ_CPF_DED",
                    "O CNPJ/CPF da nota de dedução não pode ser igual ao CNPJ/CPF do Tomador da nota fiscal!");
}

// A subcontracted note and a materials note of the same day and number
// under one invoice are one document: the same value, and deductions that
// together do not exceed it. Amounts compare as whole ten-thousandths, the
// exact decimal amounts the user typed.
void verificaPar(Tdtm& dtm, Cursor& ded, Fala& fala, TipoDeducao tipo) {
    // The whole deducao table, not the filtered views, so the partner row of the other kind can be
    // found.
    Cursor& todas = dtm.tblDeducao;
    // The table is opened only when it is closed. Fecha closes it again on every exit, returns and
    // exceptions included, and leaves an already open cursor open.
    const bool abriu = !todas.active();
    if (abriu) todas.open();
    struct Fecha {
        Cursor& c;
        bool fechar;
        ~Fecha() {
            if (fechar) c.close();
        }
    } fecha{todas, abriu};
    // The code of the other kind: a subcontracted row looks for "M", a materials row for "E".
    const char* outro = CodigoDeducao(tipo == TipoDeducao::Subempreitada ? TipoDeducao::Materiais
                                                                          : TipoDeducao::Subempreitada);
    // Matches on kind, emission date and number. When there is no partner there is no pair to
    // check.
    if (!todas.locate({"TP_DED", "DT_EMIS_DED", "NR_DOC_DED"},
                      {outro, ded.field("DT_EMIS_DED"), ded.field("NR_DOC_DED")}))
        return;
    const bool sub = tipo == TipoDeducao::Subempreitada;
    // nrE is always the subcontracted note's number and nrM the materials note's, whichever of the
    // two is being stored.
    const std::int64_t nrE = (sub ? ded : todas).asInt("NR_DOC_DED"), nrM = (sub ? todas : ded).asInt("NR_DOC_DED");
    const Currency valorNota = valorDe(ded, "VL_DOC_DED");
    // For example, 500.00 against 500.00 passes, while 500.00 against 450.00 is refused with the
    // grid sent to the name column.
    if (valorNota != valorDe(todas, "VL_DOC_DED"))
        fala.recusa("NM_RZSOC_DED", comNumeros(kParDeveSerIgual, nrE, nrM));
    // For example, a note of 500.00 with deductions of 300.00 and 250.00 sums to 550.00, which
    // exceeds 500.00 and is refused.
    if (valorDe(ded, "VL_DED") + valorDe(todas, "VL_DED") > valorNota)
        fala.recusa("NM_RZSOC_DED", comNumeros(kSomaDoParExcede, nrE, nrM));
}

}  // namespace

const char* CodigoDeducao(TipoDeducao tipo) { return tipo == TipoDeducao::Subempreitada ? "E" : "M"; }

Cursor& VisaoDeducao(Tdtm& dtm, TipoDeducao tipo) {
    return tipo == TipoDeducao::Subempreitada ? dtm.tbldeducaosubempreitadas : dtm.tbldeducaomateriais;
}

const char* NomeDaGradeDeducao(TipoDeducao tipo) {
    return tipo == TipoDeducao::Subempreitada ? grade::Deducoes_Subempreitadas : grade::Deducoes_Materiais;
}

Currency TotalDeducoes(Tdtm& dtm) {
    Currency total;
    for (TipoDeducao tipo : {TipoDeducao::Subempreitada, TipoDeducao::Materiais}) {
        Cursor& v = VisaoDeducao(dtm, tipo);
        // A closed view contributes nothing.
        if (!v.active()) continue;
        // Settles a pending row before counting, so a refusal of that row propagates out of the
        // total.
        v.checkBrowseMode();
        const FieldHandle vlDed = v.handle("VL_DED");
        // Reads the rows by index, so the view's current row does not move.
        for (int row = 0; row < v.viewRowCount(); ++row)
            total += Currency::fromDouble(v.viewValue(row, vlDed).asDouble(), Rounding::HalfToEven);
    }
    return total;
}

void RegrasDeducao::afterOpen(Cursor&) { avisaTotal(dtm_); }

bool RegrasDeducao::setText(Cursor& ded, const std::string& field, const std::string& text) {
    // Date entry is tried first; only text it did not take goes on to normalisation.
    if (EntraData(ded, field, text, dtm_.session)) return true;
    return NormalizaTextoDigitado(ded, field, text);
}

void RegrasDeducao::change(Cursor& ded, const std::string& field) {
    // A new Fala for each call, bound to the grid of this rule's kind.
    Fala fala{dtm_.session, NomeDaGradeDeducao(tipo_)};
    if (field == "VL_DOC_DED") {
        // The deduction is filled from the note's value only while it is zero. For example, a note
        // of 200 fills a deduction of 0 to 200, while a typed 150 stays.
        if (ded.asDouble("VL_DED") == 0) ded.set("VL_DED", ded.field("VL_DOC_DED"));
    } else if (field == "DT_EMIS_DED") {
        auto data = ded.field("DT_EMIS_DED").asDate();
        if (data && *data < primeiroDia1900()) fala.avisa("DT_EMIS_DED", "Data inválida!");
    } else if (field == "SG_ESTADO_DED") {
        // The municipality list depends on the state, so changing the state clears the
        // municipality.
        ded.set("NM_MUNI_DED", Value());
    } else if (field == "NM_MUNI_DED") {
        municipioMudou(dtm_, ded, fala);
    } else if (field == "CD_CNPJ_CPF_DED") {
        VerificaEmitenteDeducao(dtm_, tipo_);
    }
}

void RegrasDeducao::beforePost(Cursor& ded) {
    Fala fala{dtm_.session, NomeDaGradeDeducao(tipo_)};
    // The kind's code is stamped before the checks run, so every stored row carries "E" or "M"
    // according to its view.
    ded.set("TP_DED", CodigoDeducao(tipo_));
    verificaPreenchimento(dtm_, ded, fala);
    verificaLocal(dtm_, ded, fala);
    verificaDataEValor(dtm_, ded, fala, tipo_);
    verificaEmitente(dtm_, ded, fala, tipo_);
    // Runs last, after the single-row checks on filling, place, date, value and issuer.
    verificaPar(dtm_, ded, fala, tipo_);
}

void RegrasDeducao::postError(Cursor&, const std::exception& error) {
    // A key violation becomes the duplicate-note message, and any other failure is rethrown with
    // its text. Either way this method always throws.
    if (dynamic_cast<const KeyViolation*>(&error))
        throw erro("Já existe uma Nota de dedução com este número e CNPJ ou CPF declarada!");
    throw erro("Ocorreu um erro na gravação do documento de dedução: " + textOfFailure(error));
}

void RegrasDeducao::afterPost(Cursor&) { avisaTotal(dtm_); }

void RegrasDeducao::afterDelete(Cursor&) { avisaTotal(dtm_); }

void AnexaRegrasDeducao(Tdtm& dtm) {
    // One rules object per view, owned by the module and fixed to that view's kind.
    for (TipoDeducao tipo : {TipoDeducao::Subempreitada, TipoDeducao::Materiais})
        VisaoDeducao(dtm, tipo).addRules(dtm.own<RegrasDeducao>(dtm, tipo));
}

}  // namespace zim
