/*
 * Keeps the declared service's row in tblDado_Fiscal_Regime in step with the "Regime Especial"
 * dialog. PreparaRegime posts the service's pending edit, then puts the regime row into edit or
 * appends one with every flag "N". MarcaRegime, the box-leaving handlers and ConfirmaRegime all
 * write into that open row; regimeAberto throws when the view is closed, and MarcaRegime does
 * nothing. ConfirmaRegime stores or deletes the row and closes the view, while CancelaRegime
 * abandons it. A static table of four definitions, indexed by the enum's value, ties each regime
 * to its flag, process field, boxes and caption.
 */
#include "records/special_regime.h"

#include "base/errors.h"
#include "base/format.h"
#include "base/prompter.h"
#include "domain/identifiers.h"
#include "domain/services.h"
#include "records/box_values.h"
#include "store/dtm.h"

namespace zim {

namespace {

constexpr const char* kCcmCentra = "CD_CCM_CENTRA";

// Keeps only ASCII digits, so "12.345-6" gives "123456". A text with no digits gives an empty
// string.
std::string soDigitos(const std::string& texto) {
    std::string d;
    for (char c : texto)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

Cursor& regimeAberto(Tdtm& dtm) {
    Cursor& r = dtm.tblDado_Fiscal_Regime;
    if (!r.active()) throw erro("O regime especial do serviço não está aberto.");
    return r;
}

// Only "S" counts as checked; "N", null or any other text is unchecked.
bool marcado(const Cursor& r, const DefinicaoRegime& d) { return r.field(d.flag).asString() == "S"; }

}  // namespace

// Entries sit at the positions of their enum values 0 to 3, because DefinicaoDe indexes this array
// by the enum's value.
const std::array<DefinicaoRegime, 4>& RegimesEspeciais() {
    static const std::array<DefinicaoRegime, 4> regimes = {{
        {RegimeEspecial::ConsolidacaoNF, "IN_REG_CONS_NF", "DC_PROC_CONS_NF", "chkIN_REG_CONS_NF",
         "edtDC_PROC_CONS_NF", "Emissão Consolidada de Nota Fiscal"},
        {RegimeEspecial::CupomFiscal, "IN_REG_ECF", "DC_PROC_ECF", "chkIN_REG_ECF", "edtDC_PROC_ECF",
         "Emissão de Cupom Fiscal"},
        {RegimeEspecial::CcmCentralizador, "IN_REG_CCM_CENTRA", "DC_PROC_CCM_CENTRA", "chkIN_REG_CCM_CENTRA",
         "edtDC_PROC_CCM_CENTRA", "CCM Centralizador para Recolhimento"},
        {RegimeEspecial::Conjugada, "IN_REG_AUT", "DC_PROC_AUT", "chkIN_REG_AUT", "edtDC_PROC_AUT",
         "Emissão de Nota Fiscal conjugada Estadual/Municipal diferente "},
    }};
    return regimes;
}

const DefinicaoRegime& DefinicaoDe(RegimeEspecial r) { return RegimesEspeciais()[size_t(r)]; }

AberturaRegime PreparaRegime(Tdtm& dtm) {
    Cursor& df = dtm.tblDado_Fiscal;
    // A service counts as open when the view is active and is either being edited or positioned on
    // a stored row (rowid other than 0).
    if (!df.active() || (!df.inEdit() && df.currentRowid() == 0)) throw erro("Nenhum serviço declarado está aberto.");
    AberturaRegime a;
    const auto mes = df.field("DT_MES").asDate();
    Query& q = dtm.qryValidaServico;
    // The && order matters: qryValidaServico's fields are read only after ServicoDisponivel has
    // found the service on the month's date. The box is enabled only when the flags are "S" and
    // "M".
    a.isencaoHabilitada = mes && ServicoDisponivel(dtm, df.asString("NR_SERV"), *mes) &&
                          q.field("in_isen_serv").asString() == "S" && q.field("tp_serv").asString() == "M";
    // The service's pending edit is posted before the regime row is opened or appended.
    if (df.inEdit()) df.post();
    Cursor& r = dtm.tblDado_Fiscal_Regime;
    if (!r.active()) r.open();
    if (r.inEdit() || !r.isEmpty()) {
        r.edit();
        // A box opens where it holds a number, or where its regime is
        // checked and the number is still missing (a row read from a file).
        for (const DefinicaoRegime& d : RegimesEspeciais())
            a.processoHabilitado[size_t(d.regime)] = !r.isNull(d.processo) || marcado(r, d);
    } else {
        // A new row starts with every flag "N", and every process box stays disabled.
        r.append();
        for (const DefinicaoRegime& d : RegimesEspeciais()) r.set(d.flag, "N");
    }
    return a;
}

MarcacaoRegime MarcaRegime(Tdtm& dtm, RegimeEspecial regime, bool marca) {
    Cursor& r = dtm.tblDado_Fiscal_Regime;
    // Returns agiu false with an empty focus box.
    if (!r.active() || !r.inEdit()) return {};
    const DefinicaoRegime& d = DefinicaoDe(regime);
    r.set(d.flag, marca ? "S" : "N");
    const bool centralizador = regime == RegimeEspecial::CcmCentralizador;
    // Checking keeps any process number already there. For the centralising regime the focus goes
    // to the CCM box instead of the process box.
    if (marca) return {true, centralizador ? CaixaCcmCentralizador : d.caixaProcesso};
    // Unchecking empties the process number and, for the centralising regime only, CD_CCM_CENTRA
    // too.
    r.set(d.processo, Value());
    if (centralizador) r.set(kCcmCentra, Value());
    return {true, {}};
}

void CcmCentralizadorDigitado(Tdtm& dtm, const std::string& texto) {
    Cursor& r = regimeAberto(dtm);
    const std::string d = soDigitos(texto);
    // A box with no digits stores null rather than an empty string.
    EscreveCaixa(r, kCcmCentra, d.empty() ? Value() : Value(d));
}

bool SaiCcmCentralizador(Tdtm& dtm, Prompter& prompter, const std::string& texto) {
    const std::string digitos = soDigitos(texto);
    // An empty CCM box is accepted without being completed or checked.
    if (digitos.empty()) return true;
    const std::string completo = CompletaCCM(digitos);
    // The completed CCM is written before the check, so the field holds it even when the check
    // refuses it.
    EscreveCaixa(regimeAberto(dtm), kCcmCentra, completo);
    const AceitacaoCCM aceitacao = AceitaCCM(completo, PoliticaCCM::Independente);
    // Each failing condition's message is shown as a warning.
    for (const std::string& m : aceitacao.mensagens) prompter.warning(m);
    return aceitacao.aceito;
}

std::optional<int> IsencaoDigitada(const std::string& texto) {
    const auto n = InteiroDigitado(texto);
    if (!n) return std::nullopt;
    // The range is inclusive: "100" gives 100, while "101" or "-1" raise erro.
    if (*n < 0 || *n > 100)
        throw erro("Percentual de redução não pode ser maior que 100 (cem) nem menor que 0 (zero)!");
    return int(*n);
}

void SaiIsencao(Tdtm& dtm, const std::string& texto) {
    const auto isencao = IsencaoDigitada(texto);
    // A blank box stores null in PC_ISEN_ISS; a number is stored as a double.
    EscreveCaixa(regimeAberto(dtm), "PC_ISEN_ISS", isencao ? Value(double(*isencao)) : Value());
}

CaixasRegime CaixasDoRegime(Tdtm& dtm) {
    Cursor& r = regimeAberto(dtm);
    CaixasRegime c;
    for (const DefinicaoRegime& d : RegimesEspeciais()) c.processos[size_t(d.regime)] = r.asString(d.processo);
    c.ccm = r.asString(kCcmCentra);
    // A null exemption leaves the exemption box text empty.
    if (!r.isNull("PC_ISEN_ISS")) c.isencao = formatDecimal(r.asDouble("PC_ISEN_ISS"));
    return c;
}

DesfechoDialogo ConfirmaRegime(Tdtm& dtm, Prompter& prompter, const CaixasRegime& caixas) {
    Cursor& r = regimeAberto(dtm);
    for (const DefinicaoRegime& d : RegimesEspeciais())
        EscreveCaixa(r, d.processo, TextoDoCampo(r, d.processo, upperLatin(caixas.processos[size_t(d.regime)])));
    CcmCentralizadorDigitado(dtm, caixas.ccm);
    // SaiIsencao may raise erro here, which leaves the row in edit and the view open.
    SaiIsencao(dtm, caixas.isencao);
    // A refused CCM keeps the dialog open on the CCM box, with nothing posted.
    if (!SaiCcmCentralizador(dtm, prompter, caixas.ccm)) return DesfechoDialogo::fica(CaixaCcmCentralizador);
    // Checks run in RegimesEspeciais order, and the first missing number stops with the focus on
    // its box.
    for (const DefinicaoRegime& d : RegimesEspeciais()) {
        if (!marcado(r, d)) continue;
        if (r.isNull(d.processo)) {
            prompter.warning(std::string("Número(s) do(s) Regime(s) ") + d.legenda + " deve ser preenchido");
            return DesfechoDialogo::fica(d.caixaProcesso);
        }
        if (d.regime == RegimeEspecial::CcmCentralizador && r.isNull(kCcmCentra)) {
            prompter.warning(std::string("Número do CCM centralizador ") + d.legenda + " deve ser preenchido");
            return DesfechoDialogo::fica(CaixaCcmCentralizador);
        }
    }
    if (r.inEdit()) {
        bool algum = false;
        for (const DefinicaoRegime& d : RegimesEspeciais()) algum = algum || marcado(r, d);
        // The row exists only while it records a regime or an exemption.
        if (!algum && CaixaVazia(caixas.isencao)) r.remove();
        else r.post();
    }
    // The view is closed whether or not the row was in edit.
    r.close();
    return {};
}

void CancelaRegime(Tdtm& dtm) {
    Cursor& r = dtm.tblDado_Fiscal_Regime;
    // Cancelling before closing discards a pending insert or edit.
    r.cancel();
    r.close();
}

}  // namespace zim
