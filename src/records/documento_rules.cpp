/*
 * Applies the record rules for the documents of services taken. Field rules run in change() when
 * the user edits a cell: they fill in or reset dependent fields and warn through Fala. beforePost
 * runs the checks in a fixed order: identification, retention, provider, then location. Any
 * refusal throws and leaves the row unstored. DT_MES is stamped only after every check has passed.
 * While the checks run, the verificando_ flag keeps change() from reacting to the fields they set.
 * calcFields derives the retained ISS from the stored rate, value and base.
 */
#include "records/documento_rules.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "base/session.h"
#include "domain/cell_entry.h"
#include "domain/counterparts.h"
#include "domain/grids.h"
#include "domain/places.h"
#include "domain/services.h"
#include "domain/type_check.h"
#include "domain/vocabularies.h"
#include "records/grid_talk.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

constexpr const char* kTituloSimples = "Optante pelo simples";
constexpr const char* kAvisoSimples =
    "Quando o prestador for optante pelo Simples Nacional, o campo \"Observação\" deverá ser preenchido com o valor "
    "da alíquota correta e o valor do ISS retido.";
constexpr const char* kCodigoInvalido = "Código de Recolhimento inválido!";
constexpr const char* kMunicipioIncompativel = "O Município do Prestador está incompatível com o tipo de nota fiscal.";

// Types that stand for no numbered document.
bool TipoSemNumero(const std::string& tipo) {
    for (const char* t : {"R", "RPA", "EXTR", "FORA", "OUTRO", "NADA"})
        if (tipo == t) return true;
    return false;
}

// A null provider, or either of the two placeholder strings compared here, counts as no provider.
bool semPrestador(const Value& prestador) {
    const std::string p = prestador.asString();
    return prestador.isNull() || p == "00000000000000" || p == "00000000000";
}

// The month of incidence the row belongs to: the declared service's, which
// is the month open in the main window.
std::optional<Date> mesDoDocumento(Tdtm& dtm, Cursor& doc) {
    // A stored month wins; the session's month only covers a row that has none yet.
    if (auto mes = doc.field("DT_MES").asDate()) return mes->firstOfMonth();
    if (auto mes = dtm.session.selection.MesIncidenciaAtual) return mes->firstOfMonth();
    return std::nullopt;
}

// Without a month there is nothing to check the code's period against, so the code counts as
// invalid.
bool codigoValido(Tdtm& dtm, Cursor& doc, const std::string& codigo) {
    auto mes = mesDoDocumento(dtm, doc);
    return mes && CodigoRecolhimentoValido(dtm.DBZIM, codigo, *mes);
}

// This reads the query's current row, so each caller uses it only after ServicoDisponivel has
// succeeded for the same code.
double aliquotaEncontrada(Tdtm& dtm) { return dtm.qryValidaServico.field("pc_iss_serv").asDouble(); }

// --- field rules ------------------------------------------------------------------------

void serieMudou(Cursor& doc, Fala& fala) {
    const std::string tipo = doc.asString("TP_DOC"), serie = doc.asString("TP_SERIE_DOC");
    if (tipo.empty()) fala.avisa("TP_DOC", "O Tipo de documento deve estar preenchido");
    // Only NFS series are validated. NFFS and NFSS get a default series when theirs is left empty.
    if (tipo == "NFS" && !SerieNFSValida(serie)) fala.avisa("TP_SERIE_DOC", "Série do documento inválida!");
    else if (tipo == "NFFS" && serie.empty()) doc.set("TP_SERIE_DOC", SemSerie);
    else if (tipo == "NFSS" && serie.empty()) doc.set("TP_SERIE_DOC", "A");
}

void codigoMudou(Tdtm& dtm, Cursor& doc, Fala& fala) {
    const std::string codigo = doc.asString("NR_SERV_DOC");
    // Clearing the code also zeroes the rate and the base, because a base without a code is
    // refused at store time.
    if (codigo.empty()) {
        doc.set("PC_ISS_RET", 0.0);
        doc.set("VL_BASE_DOC", 0.0);
        return;
    }
    // The base starts out as the document's value whenever it is empty or zero.
    if (doc.isNull("VL_BASE_DOC") || doc.asDouble("VL_BASE_DOC") == 0) doc.set("VL_BASE_DOC", doc.field("VL_DOC"));
    if (!codigoValido(dtm, doc, codigo)) {
        fala.avisa("NR_SERV_DOC", kCodigoInvalido);
        return;
    }
    // Without an issue day, the rate is left as it was; the date is checked again before storing.
    if (auto dia = doc.field("DT_EMIS_DOC").asDate()) {
        if (!ServicoDisponivel(dtm, codigo, *dia)) {
            fala.avisa("DT_EMIS_DOC", MensagemRecolhimentoIndisponivel(codigo));
            return;
        }
        doc.set("PC_ISS_RET", aliquotaEncontrada(dtm));
    }
    // Reached only for a code that is valid (and available, when a day is given), so every
    // accepted code shows this notice.
    fala.session.prompter().information(kAvisoSimples, kTituloSimples);
}

void baseMudou(Cursor& doc, Fala& fala) {
    const double base = doc.asDouble("VL_BASE_DOC");
    // A base is expected only alongside a code. A base that differs from the value is a warning,
    // not a refusal.
    if (doc.isNull("NR_SERV_DOC")) {
        if (base != 0) fala.avisa("VL_BASE_DOC", "Selecione antes o código de recolhimento para retenção do ISS!");
    } else if (base != doc.asDouble("VL_DOC")) {
        fala.avisa(nullptr,
                   "Valor da base de cálculo está diferente do valor do documento. Certifique-se de utilizar deduções "
                   "na base de cálculo somente nos casos previstos na legislação municipal vigente.");
    }
}

// --- before storing ------------------------------------------------------------------------

void verificaIdentificacao(Cursor& doc, Fala& fala) {
    // Each recusa throws, so the first failing rule ends the check. tipo is therefore non-empty by
    // the time tipo[0] is read.
    const std::string tipo = doc.asString("TP_DOC"), serie = doc.asString("TP_SERIE_DOC");
    if (doc.isNull("DT_EMIS_DOC")) fala.recusa("DT_EMIS_DOC", "O Dia de Emissão deve ser preenchido!");
    if (tipo.empty()) fala.recusa("TP_DOC", "O Tipo de Documento deve ser preenchido!");
    if (!TipoDocumentoValido(tipo)) fala.recusa("TP_DOC", "Tipo de Documento inválido!");
    if (serie.empty() && (tipo == "NFS" || tipo == "NFSS" || tipo[0] == 'M'))
        fala.recusa("TP_SERIE_DOC", "A série do Documento deve ser preenchida!");
    if (tipo == "NFS" && !SerieNFSValida(serie)) fala.recusa("TP_SERIE_DOC", "Série do Documento inválida!");
    // Receipt-like types carry no number, so only the other types need a positive NR_DOC.
    if (!TipoSemNumero(tipo) && (doc.isNull("NR_DOC") || !(doc.asInt("NR_DOC") > 0)))
        fala.recusa("NR_DOC", "Número de Documento deve ser maior que zero");
    if (doc.isNull("VL_DOC") || !(doc.asDouble("VL_DOC") > 0))
        fala.recusa("VL_DOC", "O Valor do Documento deve ser maior que zero!");
}

void verificaRetencao(Tdtm& dtm, Cursor& doc, Fala& fala) {
    const std::string codigo = doc.asString("NR_SERV_DOC");
    if (codigo.empty()) {
        doc.set("PC_ISS_RET", 0.0);
    } else {
        if (!codigoValido(dtm, doc, codigo)) fala.recusa("NR_SERV_DOC", kCodigoInvalido);
        // DT_EMIS_DOC is dereferenced without a test because verificaIdentificacao runs first and
        // refuses a row without it.
        if (!ServicoDisponivel(dtm, codigo, *doc.field("DT_EMIS_DOC").asDate()))
            fala.recusa("NR_SERV_DOC", MensagemRecolhimentoIndisponivel(codigo));
        // The rate is always re-read from the service when storing, overriding whatever the cell
        // held.
        doc.set("PC_ISS_RET", aliquotaEncontrada(dtm));
    }
    if (doc.isNull("VL_BASE_DOC")) doc.set("VL_BASE_DOC", 0.0);
    // A null base has just been set to 0, so this test sees a number.
    if (codigo.empty() && doc.asDouble("VL_BASE_DOC") != 0)
        fala.recusa("VL_BASE_DOC",
                    "A base de cálculo somente deve ser maior que zero quando houver um código de recolhimento "
                    "selecionado!");
}

void verificaPrestador(Cursor& doc, Fala& fala) {
    const Value prestador = doc.field("CD_CNPJ_CPF_PRES");
    const std::string p = prestador.asString();
    // The same-as markers stand in for a provider and pass the empty check, as do providers
    // abroad.
    const bool marcador = p == MesmoCnpjCpf || p == MesmoCnpjCpfMinusculas;
    if (doc.asString("NM_MUNI_DOC") != Exterior && !marcador && semPrestador(prestador))
        fala.recusa("CD_CNPJ_CPF_PRES", "O CNPJ/CPF do Prestador deve ser preenchido!");
    // Two identical identifiers, including two placeholders, are refused.
    if (!prestador.isNull() && p == doc.asString("CD_CNPJ_CPF_DEC"))
        fala.recusa("CD_CNPJ_CPF_PRES", "O CNPJ/CPF do Prestador deve ser diferente do CNPJ/CPF do Declarante!");
}

std::string mensagemFalhaGravacao(const std::exception& error) {
    return "Ocorreu um erro na gravação do documento: " + textOfFailure(error);
}

// A provider's municipality that a document of type "FORA" (a service taken
// outside the municipality) cannot name is cleared, and the row, which now
// lacks a municipality the table requires, is not stored until another is
// chosen. The data layer checks required fields before writing, where no
// post-error rule runs, so the store's failure is reported here.
[[noreturn]] void limpaMunicipioIncompativel(Cursor& doc, Fala& fala, const char* coluna) {
    // The grid column is chosen and the municipality cleared before the warning appears, so the
    // user sees the emptied cell.
    fala.volta(coluna);
    doc.set("NM_MUNI_DOC", Value());
    fala.session.prompter().warning(kMunicipioIncompativel);
    throw erro(mensagemFalhaGravacao(RequiredFieldError("Campo 'NM_MUNI_DOC' deve ser preenchido.")));
}

void verificaLocal(Tdtm& dtm, Cursor& doc, Fala& fala, const Date& mes) {
    const std::string estado = doc.asString("SG_ESTADO_DOC"), municipio = doc.asString("NM_MUNI_DOC");
    // Whether the location has a state column depends on the month of incidence, so each branch
    // below validates the municipality differently.
    const bool comEstado = LocalComEstado(mes);
    // These two leave the grid where it is.
    if (comEstado && estado.empty()) throw erro("O Estado do prestador deve ser preenchido!");
    if (municipio.empty()) throw erro("O Município do prestador deve ser preenchido!");
    if (!estado.empty() && ValidaLocal(dtm, estado, municipio, mes) == ResultadoLocal::EstadoDesconhecido)
        fala.recusa("SG_ESTADO_DOC", "Estado inválido!");
    const bool fora = doc.asString("TP_DOC") == "FORA";
    if (!comEstado) {
        if (!CategoriaDeLocal(municipio)) fala.recusa("NM_MUNI_DOC", "Município inválido!");
        // Without a state, a FORA document must name a place outside the municipality, and the
        // grid returns to the state column.
        if (fora && !ForaDoMunicipio(municipio)) limpaMunicipioIncompativel(doc, fala, "SG_ESTADO_DOC");
    } else {
        if (ValidaLocal(dtm, estado, municipio, mes) != ResultadoLocal::Valido)
            fala.recusa("NM_MUNI_DOC", "Município inválido!");
        // With a state, only this one municipality is incompatible with FORA.
        if (fora && municipio == MunicipioAguaRoxa) limpaMunicipioIncompativel(doc, fala, "NM_MUNI_DOC");
    }
}

// Sets a flag for the duration of a scope.
struct Marca {
    // The destructor resets the flag even when a check throws, so field rules resume after a
    // refused row.
    explicit Marca(bool& f) : flag(f) { flag = true; }
    ~Marca() { flag = false; }
    bool& flag;
};

}  // namespace

// The period covers the day when it is bounded on both sides around it, or has no end and began on
// or before it.
bool CodigoRecolhimentoValido(Database& db, const std::string& codigo, const Date& primeiroDia) {
    auto st = db.prepared(
        "SELECT 1 FROM servico_detalhe WHERE TP_SERV = 'R' AND NR_SERV <> '0' AND NR_SERV = ? "
        "AND ((DT_INI_SERV <= ? AND DT_FIM_SERV >= ?) OR (DT_FIM_SERV IS NULL AND ? >= DT_INI_SERV)) LIMIT 1");
    st->bind(1, codigo);
    // The same first day fills all three remaining placeholders.
    for (int i = 2; i <= 4; ++i) st->bind(i, primeiroDia);
    return st->step();
}

Currency IssRetidoDocumento(double aliquota, double base) {
    // For example, a rate of 2.5 on 1234.56 gives 30.864, which is cut to 30.86 rather than
    // rounded.
    return Currency::hundredthsOf(aliquota * base / 100, Rounding::TowardZero);
}

std::optional<Currency> IssRetidoCalculado(const Value& aliquota, const Value& valor, const Value& base) {
    // A missing base is not tested here; only the rate and the value decide whether the ISS
    // exists.
    if (aliquota.isNull() || valor.isNull()) return std::nullopt;
    return IssRetidoDocumento(aliquota.asDouble(), base.asDouble());
}

bool RegrasDocumento_recebido::setText(Cursor& doc, const std::string& field, const std::string& text) {
    auto mes = doc.field("DT_MES").asDate();
    // Only the issue day is typed as a day of the row's month; any other cell, or a row without a
    // month, is just normalised.
    if (field == "DT_EMIS_DOC" && mes) return EntraDia(doc, field, text, mes->monthText(), dtm_.session);
    return NormalizaTextoDigitado(doc, field, text);
}

void RegrasDocumento_recebido::change(Cursor& doc, const std::string& field) {
    // Ignored while beforePost is setting fields itself.
    if (verificando_) return;
    Fala fala{dtm_.session, grade::Documento_recebido};
    // A refused type is cleared by the check itself; the cleared type has
    // nothing left to check.
    if (field == "TP_DOC") {
        if (!doc.isNull("TP_DOC")) VerificaTipoDocumento(dtm_);
    }
    else if (field == "TP_SERIE_DOC") serieMudou(doc, fala);
    else if (field == "NR_SERV_DOC") codigoMudou(dtm_, doc, fala);
    else if (field == "VL_BASE_DOC") baseMudou(doc, fala);
    else if (field == "CD_CNPJ_CPF_PRES") VerificaPrestadorDocumento(dtm_);
    else if (field == "SG_ESTADO_DOC") doc.set("NM_MUNI_DOC", Value());
}

void RegrasDocumento_recebido::beforePost(Cursor& doc) {
    Marca marca(verificando_);
    Fala fala{dtm_.session, grade::Documento_recebido};
    verificaIdentificacao(doc, fala);
    verificaRetencao(dtm_, doc, fala);
    verificaPrestador(doc, fala);
    // This is the same month that codigoValido used in verificaRetencao.
    auto mes = mesDoDocumento(dtm_, doc);
    if (!mes) return;  // without a month of incidence the store refuses the row
    verificaLocal(dtm_, doc, fala, *mes);
    // Stamped last, so a refused row keeps its original DT_MES.
    doc.set("DT_MES", *mes);
}

void RegrasDocumento_recebido::postError(Cursor&, const std::exception& error) {
    // Every store failure is rethrown with the same prefix, including the one
    // limpaMunicipioIncompativel builds itself.
    throw erro(mensagemFalhaGravacao(error));
}

void RegrasDocumento_recebido::calcFields(Cursor& doc) {
    const auto iss = IssRetidoCalculado(doc.field("PC_ISS_RET"), doc.field("VL_DOC"), doc.field("VL_BASE_DOC"));
    // Without a rate or a value, the calculated cell is null rather than 0.
    doc.setCalc("VL_ISS_RET", iss ? Value(iss->toDouble()) : Value());
}

void AnexaRegrasDocumento_recebido(Tdtm& dtm) {
    // One rules instance, bound to this module, serves the documents view.
    dtm.tblDocumento_recebido.addRules(dtm.own<RegrasDocumento_recebido>(dtm));
}

}  // namespace zim
