/*
 * Checks the CNPJ or CPF of the counterparts of the documents: the taker of an issued invoice, the
 * provider of a received document, and the issuer of a deduction note. Each check has a form
 * taking a plain struct and a form that reads that struct from the data module's current rows.
 * Problems the user may keep are warnings, each asking the session to return the grid to the
 * identifier column. Those that must not be stored are thrown as errors. Parties whose
 * municipality is Exterior skip the identifier and equality tests as each check states.
 */
#include "domain/counterparts.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "base/session.h"
#include "domain/cell_entry.h"
#include "domain/grids.h"
#include "domain/identifiers.h"
#include "domain/places.h"
#include "store/dtm.h"

namespace zim {

namespace {

const char* const kUsoNaoPossui =
    "Preencher \"NÃO POSSUI\" apenas nos casos em que o \r\ntomador do serviço não estiver inscrito no CNPJ e nem no "
    "CPF.";
const char* const kTomadorInvalido = "Valor do CNPJ ou CPF do tomador inválido!";
const char* const kTomadorIgualDeclarante = "O CNPJ/CPF do Tomador deve ser diferente do CNPJ/CPF do Declarante!";
const char* const kTomadorIgualDeducao = "O CNPJ/CPF do Tomador deve ser diferente do CNPJ/CPF da Nota de Deduçao!";
const char* const kPrestadorInvalido = "Valor do CNPJ ou CPF inválido!";
const char* const kPrestadorIgualDeclarante =
    "O CNPJ/CPF do Prestador deve ser diferente do CNPJ/CPF do Declarante!";
const char* const kEmitenteInvalido = "CNPJ /CPF inválido!";
const char* const kEmitenteIgualDeclarante =
    "O CNPJ/CPF da nota de dedução não pode ser igual ao CNPJ/CPF do declarante!";
const char* const kSubempreitadaIgualTomador = "O CNPJ/CPF da nota de dedução não pode ser igual ao CNPJ/CPF do tomador!";
const char* const kMateriaisIgualTomador =
    "O CNPJ/CPF da nota de dedução não pode ser igual ao CNPJ/CPF do Tomador da nota fiscal!";

// A value that is refused, blank, or accepted by neither check routine.
bool identificadorInvalido(const std::string& valor) {
    // Order matters: the refusal and blank tests run before CnpjOuCpfValido, so blank or refused
    // text is never handed to it.
    return IdentificadorRecusado(valor) || AparaTexto(valor).empty() || !CnpjOuCpfValido(valor);
}

// A null first value never equals anything, so a missing identifier never counts as a match.
bool iguais(const std::optional<std::string>& a, const std::string& b) { return a && *a == b; }

bool comecaCom(const std::string& s, char c) { return !s.empty() && s[0] == c; }

void avisaVoltando(AppSession& session, const char* grade, const char* campo, const std::string& mensagem) {
    session.requestReturnColumn(grade, campo);
    session.prompter().warning(mensagem);
}

std::optional<std::string> textoOuNulo(const Cursor& visao, const std::string& campo) {
    if (visao.isNull(campo)) return std::nullopt;
    return visao.asString(campo);
}

// --- taker ----------------------------------------------------------------------

void verificaFormaTomador(const std::string& tomador, AppSession& session) {
    // "NÃO POSSUI" first shows its usage note, then passes the remaining checks like any valid
    // value.
    if (tomador == NaoPossui) session.prompter().warning(kUsoNaoPossui);
    bool marcador = tomador == MesmoCnpjCpf || tomador == NaoPossui;
    bool invalido = IdentificadorRecusado(tomador) || AparaTexto(tomador).empty() ||
                    (!marcador && !CnpjOuCpfValido(tomador));
    if (invalido) avisaVoltando(session, grade::NF_emitida, "CD_CNPJ_CPF_TOM", kTomadorInvalido);
}

// A taker equal to the declarant: a warning for "NFS" series D and for the
// model types, a refusal for the other types.
void verificaTomadorDeclarante(const TomadorDaNota& nota, AppSession& session) {
    // Under the consolidated regime, or when the taker is null or differs, nothing is checked.
    if (nota.regimeConsolidado || !iguais(nota.tomador, nota.declarante)) return;
    if (nota.tipo == "NFS" && comecaCom(nota.serie, 'D')) {
        avisaVoltando(session, grade::NF_emitida, "CD_CNPJ_CPF_TOM", kTomadorIgualDeclarante);
    } else if (!comecaCom(nota.tipo, 'M')) {
        // The return column is requested before the throw because the throw ends this check and
        // the caller's flow.
        session.requestReturnColumn(grade::NF_emitida, "CD_CNPJ_CPF_TOM");
        throw erro(kTomadorIgualDeclarante);
    } else {
        // Types beginning with 'M' get a plain warning, with no return to the column.
        session.prompter().warning(kTomadorIgualDeclarante);
    }
}

void verificaTomadorDeducoes(const TomadorDaNota& nota) {
    // A null taker or a note in Exterior cannot clash with deductions.
    if (!nota.tomador || nota.municipio == Exterior) return;
    for (const auto& d : nota.deducoes)
        if (d.municipio != Exterior && d.emitente == nota.tomador) throw erro(kTomadorIgualDeducao);
}

std::vector<DeducaoDaNota> deducoesDaNota(Tdtm& dtm) {
    const Cursor& nota = dtm.tblNF_emitida;
    Statement st(dtm.DBZIM,
                 "SELECT CD_CNPJ_CPF_DED, NM_MUNI_DED FROM deducao WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? "
                 "AND TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF = ?");
    // Placeholders are numbered from 1, and the five fields are bound in the order of the WHERE
    // clause, keying the deductions to the current note.
    int i = 1;
    for (const char* campo : {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "TP_NF", "TP_SERIE_NF", "NR_NF"})
        st.bind(i++, nota.field(campo));
    std::vector<DeducaoDaNota> deducoes;
    while (st.step()) {
        Value emitente = st.column(0);
        // A null issuer stays nullopt rather than becoming text, so it cannot match a taker.
        deducoes.push_back({emitente.isNull() ? std::nullopt : std::optional(emitente.asString()),
                            st.column(1).asString()});
    }
    return deducoes;
}

bool regimeConsolidado(Tdtm& dtm) {
    Cursor& regime = dtm.tblDado_Fiscal_Regime;
    // The regime cursor is opened on demand and left open; an empty table means no consolidated
    // regime.
    if (!regime.active()) regime.open();
    return !regime.isEmpty() && regime.asString("IN_REG_CONS_NF") == "S";
}

}  // namespace

const std::vector<std::string>& EscolhasTomador() {
    static const std::vector<std::string> escolhas = {"MESMO CNPJ/CPF - (exemplo: SCP)",
                                                      "NÃO POSSUI     - o tomador não possui CNPJ/CPF"};
    return escolhas;
}

void VerificaTomadorNF(const TomadorDaNota& nota, AppSession& session) {
    // A null taker skips only the form check; the declarant and deduction checks still run.
    if (nota.tomador) verificaFormaTomador(*nota.tomador, session);
    verificaTomadorDeclarante(nota, session);
    // Runs last, so a taker equal to the declarant is reported or thrown before any deduction
    // clash.
    verificaTomadorDeducoes(nota);
}

TomadorDaNota TomadorDaNotaAtual(Tdtm& dtm) {
    const Cursor& nota = dtm.tblNF_emitida;
    TomadorDaNota t;
    t.tomador = textoOuNulo(nota, "CD_CNPJ_CPF_TOM");
    t.declarante = nota.asString("CD_CNPJ_CPF_DEC");
    t.regimeConsolidado = regimeConsolidado(dtm);
    t.tipo = nota.asString("TP_NF");
    t.serie = nota.asString("TP_SERIE_NF");
    t.municipio = nota.asString("NM_MUNI_NF");
    t.deducoes = deducoesDaNota(dtm);
    return t;
}

void VerificaTomadorNF(Tdtm& dtm) { VerificaTomadorNF(TomadorDaNotaAtual(dtm), dtm.session); }

// --- provider ---------------------------------------------------------------------

void VerificaPrestadorDocumento(const PrestadorDoDocumento& documento, AppSession& session) {
    const auto& prestador = documento.prestador;
    bool marcador = iguais(prestador, MesmoCnpjCpf) || iguais(prestador, MesmoCnpjCpfMinusculas);
    // Marker values and providers in Exterior skip the form check.
    if (documento.municipio != Exterior && prestador && !marcador && identificadorInvalido(*prestador))
        avisaVoltando(session, grade::Documento_recebido, "CD_CNPJ_CPF_PRES", kPrestadorInvalido);
    // Runs even for providers in Exterior, so a provider can receive both warnings in turn.
    if (iguais(prestador, documento.declarante))
        avisaVoltando(session, grade::Documento_recebido, "CD_CNPJ_CPF_PRES", kPrestadorIgualDeclarante);
}

void VerificaPrestadorDocumento(Tdtm& dtm) {
    const Cursor& documento = dtm.tblDocumento_recebido;
    VerificaPrestadorDocumento({textoOuNulo(documento, "CD_CNPJ_CPF_PRES"), documento.asString("CD_CNPJ_CPF_DEC"),
                                documento.asString("NM_MUNI_DOC")},
                               dtm.session);
}

// --- issuer of a deduction ------------------------------------------------------------

void VerificaEmitenteDeducao(const EmitenteDaDeducao& d, AppSession& session) {
    // A deduction issued in Exterior skips every check below.
    if (d.municipio == Exterior) return;
    bool subempreitada = d.tipo == TipoDeducao::Subempreitada;
    const char* grid = subempreitada ? grade::Deducoes_Subempreitadas : grade::Deducoes_Materiais;
    if (d.emitente && identificadorInvalido(*d.emitente))
        avisaVoltando(session, grid, "CD_CNPJ_CPF_DED", kEmitenteInvalido);
    // A subcontracting issuer equal to the declarant is refused; the materials deduction has no
    // such check.
    if (subempreitada && iguais(d.emitente, d.declarante)) throw erro(kEmitenteIgualDeclarante);
    // Reaching the taker test needs the note outside Exterior and an issuer equal to the note's
    // taker; a null taker never matches.
    if (d.municipioNota == Exterior || !d.emitente || d.emitente != d.tomadorNota) return;
    if (subempreitada) throw erro(kSubempreitadaIgualTomador);
    // For materials a clash with the taker is only a warning.
    avisaVoltando(session, grid, "CD_CNPJ_CPF_DED", kMateriaisIgualTomador);
}

void VerificaEmitenteDeducao(Tdtm& dtm, TipoDeducao tipo) {
    // The deduction type picks which of the two deduction cursors supplies the issuer, its
    // municipality and the declarant.
    const Cursor& deducao =
        tipo == TipoDeducao::Subempreitada ? dtm.tbldeducaosubempreitadas : dtm.tbldeducaomateriais;
    const Cursor& nota = dtm.tblNF_emitida;
    VerificaEmitenteDeducao({tipo, textoOuNulo(deducao, "CD_CNPJ_CPF_DED"), deducao.asString("NM_MUNI_DED"),
                             deducao.asString("CD_CNPJ_CPF_DEC"), textoOuNulo(nota, "CD_CNPJ_CPF_TOM"),
                             nota.asString("NM_MUNI_NF")},
                            dtm.session);
}

}  // namespace zim
