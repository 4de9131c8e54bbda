/*
 * Drives the deductions of one issued invoice from the command line. Each subcommand first locates
 * the invoice named by --servico, --tipo, --serie and --numero, then opens the deduction views and
 * picks the one for the type in TP_DED. Inclusion and deletion check every typed value before
 * touching the store. They then run, inside one Transaction, the dialog's sequence:
 * PreparaDeducoes, AbreVisoesDeducoes, the row change, ConfirmaDeducoes (inclusion only) and
 * EncerraDeducoes, and commit only after every step succeeded. Listing prints both types' rows as
 * tab-separated lines, then the total.
 */
#include "cli/deduction_commands.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "app/startup.h"
#include "base/errors.h"
#include "base/format.h"
#include "cli/cli_prompter.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "domain/cell_entry.h"
#include "domain/input_check.h"
#include "records/deducao_rules.h"
#include "records/totals.h"
#include "records/deductions.h"
#include "store/database.h"
#include "store/dtm.h"
#include "store/schema.h"

namespace zim {

namespace {

// The deduction's fields in the order of the grid's columns, which is the
// order they are typed in: the state before the municipality it clears.
const std::vector<std::string>& camposNaOrdemDaGrade() {
    static const std::vector<std::string> campos = {"NM_RZSOC_DED", "CD_CNPJ_CPF_DED", "DT_EMIS_DED",
                                                    "NR_DOC_DED",   "VL_DOC_DED",      "VL_DED",
                                                    "SG_ESTADO_DED", "NM_MUNI_DED"};
    return campos;
}

// Header of the listing: one column more than camposNaOrdemDaGrade, because each row starts with
// the type code from CodigoDeducao.
const std::vector<std::string> kTitulos = {"Tipo",          "Razão Social",      "CNPJ / CPF",
                                           "Data de Emissão", "Nº da Nota Fiscal", "Valor da Nota",
                                           "Valor da Dedução", "Estado",          "Município"};

using Campos = std::map<std::string, std::string>;

// CAMPO=valor words, each field once; only the fields named may be given.
Campos leCampos(const Opcoes& o, const std::vector<std::string>& aceitos) {
    Campos campos;
    for (const std::string& p : o.palavras) {
        auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0) throw UsoIncorreto("use CAMPO=valor: " + p);
        std::string campo = p.substr(0, eq), valor = p.substr(eq + 1);
        // TP_DED is always accepted on top of the named fields, since every subcommand reads the
        // type from it. For example, TP_DED=M NR_DOC_DED=12 passes for excluir, while VL_DED=1,00
        // is refused there.
        if (campo != "TP_DED" && std::find(aceitos.begin(), aceitos.end(), campo) == aceitos.end())
            throw UsoIncorreto("campo desconhecido em deducao: " + campo);
        // A repeated word with the same value is tolerated; only a conflicting repeat is refused.
        // NR_DOC_DED=5 given twice passes, but NR_DOC_DED=5 NR_DOC_DED=6 throws.
        auto [it, novo] = campos.emplace(campo, valor);
        if (!novo && it->second != valor) throw UsoIncorreto(campo + " foi dado duas vezes com valores diferentes");
    }
    return campos;
}

TipoDeducao tipoInformado(const Campos& campos) {
    auto it = campos.find("TP_DED");
    // A missing TP_DED becomes an empty string and falls through to the throw; a given value goes
    // through MaiusculasAZ before it is compared with E and M.
    const std::string tipo = it == campos.end() ? std::string() : MaiusculasAZ(it->second);
    if (tipo == "E") return TipoDeducao::Subempreitada;
    if (tipo == "M") return TipoDeducao::Materiais;
    throw erro("Informe o tipo da dedução: TP_DED=E (subempreitadas) ou TP_DED=M (materiais)");
}

// A value as the grid would let it be typed, refused here rather than
// repaired: a date in full, whole numbers, amounts with a decimal comma,
// the issuer's digits (its punctuation may be typed), clean text that fits.
std::string valorDigitado(const std::string& campo, const std::string& valor) {
    exigeTextoLimpo(campo, valor);
    // Empty values skip every check, so CAMPO= is stored blank and excluiDeducao can search for a
    // deduction with no issuer.
    if (valor.empty()) return valor;
    if (campo == "DT_EMIS_DED") {
        if (!Date::fromDisplay(valor)) throw erro("O campo DT_EMIS_DED deve ser uma data dd/mm/aaaa: " + valor);
    } else if (campo == "NR_DOC_DED") {
        if (valor.size() > 8 || valor.find_first_not_of("0123456789") != std::string::npos)
            throw erro("O campo NR_DOC_DED deve ser um número de até 8 dígitos: " + valor);
    } else if (campo == "VL_DOC_DED" || campo == "VL_DED") {
        if (!parseDecimal(valor))
            throw erro("O campo " + campo + " deve ser um valor como 1.000,00 ou 1000,00: " + valor);
    } else if (campo == "CD_CNPJ_CPF_DED") {
        // Only the issuer is rewritten: the result of cnpjOuCpfDigitado replaces the typed text.
        // Every other accepted field is returned exactly as typed.
        return cnpjOuCpfDigitado(campo, valor);
    } else {
        // Any other field, such as the name, state or municipality, is checked only against the
        // width of its column in the deducao table.
        exigeLargura(campo, valor, size_t(tableDef("deducao").field(campo)->width));
    }
    return valor;
}

// The invoice named by --tipo, --serie and --numero in the declared service
// of --servico, current in the main module's invoice view.
void abreNota(Tdtm& dtm, const Opcoes& o) {
    // Opens the declared service of the issued-invoice family N before the invoice is searched for
    // in it.
    abreServico(dtm, o, "N");
    const std::string tipo = MaiusculasAZ(AparaTexto(o.exige("tipo")));
    const std::string serie = MaiusculasAZ(AparaTexto(o.exige("serie")));
    const std::string numero = o.exige("numero");
    auto nr = parseInteger(numero);
    // The number must parse as an integer of at least 1; both the lookup and the error message use
    // the parsed value rather than the typed text.
    if (!nr || *nr < 1) throw erro("Informe em --numero o número da Nota Fiscal: " + numero);
    if (!dtm.tblNF_emitida.locate({"TP_NF", "TP_SERIE_NF", "NR_NF"}, {tipo, serie, std::int64_t(*nr)}))
        throw erro("Nota Fiscal não encontrada: " + tipo + " série " + serie + " número " + std::to_string(*nr));
}

std::string totalDaNota(Tdtm& dtm) {
    // Reads the invoice's stored VL_DED_NF and converts it to Currency with half-to-even rounding;
    // both callers read it after EncerraDeducoes.
    const Currency gravado = Currency::fromDouble(dtm.tblNF_emitida.asDouble("VL_DED_NF"), Rounding::HalfToEven);
    return "Valor total de deduções: R$ " + TextoTotalDeducoes(gravado);
}

// --- incluir -----------------------------------------------------------------------------

int incluiDeducao(Sistema& s, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    Campos campos = leCampos(o, camposNaOrdemDaGrade());
    const TipoDeducao tipo = tipoInformado(campos);
    // All values are checked before the invoice is opened, so a bad value is refused before any
    // store work. TP_DED is left as given because tipoInformado has already read it.
    for (auto& [campo, valor] : campos)
        if (campo != "TP_DED") valor = valorDigitado(campo, valor);
    abreNota(dtm, o);
    // A refusal anywhere leaves the store as it was.
    Transaction transacao(dtm.DBZIM);
    // A false PreparaDeducoes ends the command with status 1 before any row is added and without a
    // commit.
    if (!PreparaDeducoes(dtm)) return 1;
    AbreVisoesDeducoes(dtm);
    Cursor& v = VisaoDeducao(dtm, tipo);
    v.append();
    // Values are set in grid order, not in the map's alphabetical order, so SG_ESTADO_DED is set
    // before NM_MUNI_DED, which the state clears.
    for (const std::string& campo : camposNaOrdemDaGrade())
        if (auto it = campos.find(campo); it != campos.end()) v.setText(campo, it->second);
    v.post();
    // ConfirmaDeducoes stands for the dialog's OK; a refusal returns 1 before the commit.
    if (!ConfirmaDeducoes(dtm)) return 1;
    EncerraDeducoes(dtm);
    transacao.commit();
    std::cout << "Dedução incluída. " << totalDaNota(dtm) << "\n";
    return 0;
}

// --- listar ------------------------------------------------------------------------------

std::string textoDoCampo(const Value& v, FieldType tipo) {
    // A null cell prints as an empty column. Dates use their display form, money uses formatMoney,
    // and text goes through campoDeLinha so a stored value stays within one line and one column.
    if (v.isNull()) return {};
    if (tipo == FieldType::Date) return v.asDate()->display();
    if (tipo == FieldType::Money) return formatMoney(v.asDouble());
    return campoDeLinha(v.asString());
}

int listaDeducoes(Sistema& s, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    abreNota(dtm, o);
    AbreVisoesDeducoes(dtm);
    const TableDef& def = tableDef("deducao");
    for (size_t i = 0; i < kTitulos.size(); ++i) std::cout << (i ? "\t" : "") << kTitulos[i];
    std::cout << "\n";
    for (TipoDeducao tipo : {TipoDeducao::Subempreitada, TipoDeducao::Materiais}) {
        Cursor& v = VisaoDeducao(dtm, tipo);
        // Rows are read from each view by index through viewValue, without moving the cursor.
        for (int row = 0; row < v.viewRowCount(); ++row) {
            std::cout << CodigoDeducao(tipo);
            for (const std::string& campo : camposNaOrdemDaGrade())
                std::cout << "\t" << textoDoCampo(v.viewValue(row, v.handle(campo)), def.field(campo)->type);
            std::cout << "\n";
        }
    }
    // This total comes from TotalDeducoes, whereas inclusion and deletion report the invoice's
    // stored VL_DED_NF.
    std::cout << "Valor total de deduções: R$\t" << TextoTotalDeducoes(TotalDeducoes(dtm)) << "\n";
    return 0;
}

// --- excluir -----------------------------------------------------------------------------

// The row of the view with this issuer (empty: none) and number; -1 when there is none.
int linhaDaDeducao(Cursor& v, const std::string& emitente, const std::string& numero) {
    const FieldHandle hEmitente = v.handle("CD_CNPJ_CPF_DED"), hNumero = v.handle("NR_DOC_DED");
    // Scans the view's rows in order, comparing both values as strings; the first matching row is
    // returned.
    for (int row = 0; row < v.viewRowCount(); ++row)
        if (v.viewValue(row, hEmitente).asString() == emitente && v.viewValue(row, hNumero).asString() == numero)
            return row;
    return -1;
}

int excluiDeducao(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    Campos campos = leCampos(o, {"CD_CNPJ_CPF_DED", "NR_DOC_DED"});
    const TipoDeducao tipo = tipoInformado(campos);
    // operator[] inserts an empty value when a field was not given, so a missing CD_CNPJ_CPF_DED
    // searches for a row with an empty issuer.
    const std::string emitente = valorDigitado("CD_CNPJ_CPF_DED", campos["CD_CNPJ_CPF_DED"]);
    const std::string numero = valorDigitado("NR_DOC_DED", campos["NR_DOC_DED"]);
    if (numero.empty()) throw erro("Informe o número da nota de dedução: NR_DOC_DED=número");
    abreNota(dtm, o);
    Transaction transacao(dtm.DBZIM);
    if (!PreparaDeducoes(dtm)) return 1;
    AbreVisoesDeducoes(dtm);
    Cursor& v = VisaoDeducao(dtm, tipo);
    // The number goes through stoll and back to text, so leading zeros do not prevent a match:
    // NR_DOC_DED=0042 searches for 42. valorDigitado already limits it to eight digits, so stoll
    // cannot overflow.
    const int linha = linhaDaDeducao(v, emitente, std::to_string(std::stoll(numero)));
    if (linha < 0)
        throw erro("Nota de dedução não encontrada: TP_DED=" + std::string(CodigoDeducao(tipo)) +
                   " CD_CNPJ_CPF_DED=" + emitente + " NR_DOC_DED=" + numero);
    v.moveTo(linha);
    // Declining the question returns 1 before the row is removed and before the commit.
    if (!prompter.questionDefaultNo(PerguntaExclusaoDeducao)) return 1;
    v.remove();
    // As the dialog closing: a total still above the invoice is told, and
    // the deletion stands.
    EncerraDeducoes(dtm);
    transacao.commit();
    std::cout << "Dedução excluída. " << totalDaNota(dtm) << "\n";
    return 0;
}

}  // namespace

int ComandoDeducao(Sistema& s, CliPrompter& prompter, const std::string& sub, const Opcoes& o) {
    // --silencioso is applied here, for every subcommand, before the rules can print any warning.
    prompter.semAvisos = o.sinal("silencioso");
    if (sub == "incluir") return incluiDeducao(s, o);
    if (sub == "listar") return listaDeducoes(s, o);
    return excluiDeducao(s, prompter, o);
}

}  // namespace zim
