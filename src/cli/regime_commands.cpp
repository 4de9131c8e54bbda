/*
 * Runs two record commands on a declared service of family "N": setting the service's special
 * regime row, and filling the complements of one invoice. Both turn the CAMPO=valor words into a
 * field map checked against the table definition before anything is opened. They then open the
 * declarant, month and service through abreServico and drive the same core routines as the
 * dialogs. ComandoRegime ticks check boxes before filling the boxes they unlock, confirms, and
 * prints the stored row. ComandoComplementoNota locates the invoice and answers each dialog
 * through the session's record-dialog callback.
 */
#include "cli/regime_commands.h"

#include <iostream>
#include <map>
#include <set>
#include <string>

#include "app/startup.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/session.h"
#include "cli/cli_prompter.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "domain/input_check.h"
#include "records/complements.h"
#include "records/special_regime.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

using Campos = std::map<std::string, std::string>;

// The CAMPO=valor words of a command, each a field it knows, in clean text
// no wider than its field.
Campos camposDasPalavras(const Opcoes& o, const std::string& tabela, const std::set<std::string>& conhecidos) {
    Campos campos;
    for (const std::string& p : o.palavras) {
        const auto eq = p.find('=');
        // A word without "=" or with "=" first (no field name) is refused, but an empty value is
        // kept: "PC_ISEN_ISS=" maps PC_ISEN_ISS to "".
        if (eq == std::string::npos || eq == 0) throw UsoIncorreto("use CAMPO=valor: " + p);
        const std::string campo = p.substr(0, eq), valor = p.substr(eq + 1);
        if (!conhecidos.count(campo)) throw UsoIncorreto("campo desconhecido em " + tabela + ": " + campo);
        exigeTextoLimpo(campo, valor);
        // Numbers and the masked CCM are checked as their boxes read them.
        const FieldDef* f = tableDef(tabela).field(campo);
        if (f->type == FieldType::Text && campo != "CD_CCM_CENTRA") exigeLargura(campo, valor, size_t(f->width));
        auto [it, novo] = campos.emplace(campo, valor);
        // The same field given twice with the same value is accepted; only conflicting values are
        // refused, as Opcoes::le does for options.
        if (!novo && it->second != valor) throw UsoIncorreto(campo + " foi dado duas vezes com valores diferentes");
    }
    return campos;
}

// Shared by both printers: real columns go through formatDecimal, every other value through
// campoDeLinha on its string form.
std::string texto(const Value& v) { return v.isReal() ? formatDecimal(v.asDouble()) : campoDeLinha(v.asString()); }

// --- regime definir --------------------------------------------------------------------------------

std::set<std::string> camposDoRegime() {
    // Besides the flag and process field of each regime, only these two boxes are accepted as
    // words.
    std::set<std::string> c = {"CD_CCM_CENTRA", "PC_ISEN_ISS"};
    for (const DefinicaoRegime& d : RegimesEspeciais()) {
        c.insert(d.flag);
        c.insert(d.processo);
    }
    return c;
}

// The check boxes first, as the user ticks them before typing into the boxes
// they open; a box whose check box stays unticked is disabled in the dialog.
CaixasRegime preencheRegime(Tdtm& dtm, const Campos& campos, bool isencaoHabilitada) {
    Cursor& r = dtm.tblDado_Fiscal_Regime;
    for (const DefinicaoRegime& d : RegimesEspeciais()) {
        auto it = campos.find(d.flag);
        if (it == campos.end()) continue;
        // Compared as typed, so only "S" or "N" pass; MarcaRegime then ticks or unticks that
        // regime's check box.
        if (it->second != "S" && it->second != "N") throw erro(std::string(d.flag) + " deve ser S ou N");
        MarcaRegime(dtm, d.regime, it->second == "S");
    }
    // Read only after every MarcaRegime call, so the boxes start from the check boxes as just
    // ticked.
    CaixasRegime caixas = CaixasDoRegime(dtm);
    // The flag is read from the regime row, not from the words. A box is refused when its flag is
    // not "S" there, whether the flag was unticked in this command or earlier, and accepted when
    // an earlier command left it "S".
    auto exigeMarcado = [&](const char* campo, const char* flag) {
        if (r.asString(flag) != "S")
            throw erro(std::string(campo) + " só pode ser informado com " + flag + "=S");
    };
    for (const DefinicaoRegime& d : RegimesEspeciais()) {
        auto it = campos.find(d.processo);
        if (it == campos.end()) continue;
        exigeMarcado(d.processo, d.flag);
        // The process boxes are indexed by the regime's value.
        caixas.processos[size_t(d.regime)] = it->second;
    }
    if (auto it = campos.find("CD_CCM_CENTRA"); it != campos.end()) {
        exigeMarcado("CD_CCM_CENTRA", "IN_REG_CCM_CENTRA");
        // "CD_CCM_CENTRA=" with no value clears the box. Otherwise the digits are taken through
        // the mask, then handed to CcmCentralizadorDigitado as if typed into the box.
        caixas.ccm = it->second.empty() ? std::string() : digitosDaMascara("CD_CCM_CENTRA", it->second, "9.999.999.9", 1);
        CcmCentralizadorDigitado(dtm, caixas.ccm);
    }
    if (auto it = campos.find("PC_ISEN_ISS"); it != campos.end()) {
        // isencaoHabilitada comes from PreparaRegime; the message names the service from
        // tblDado_Fiscal's NR_SERV.
        if (!isencaoHabilitada)
            throw erro("O serviço " + dtm.tblDado_Fiscal.asString("NR_SERV") +
                       " não tem isenção parcial neste mês: PC_ISEN_ISS não pode ser informado");
        caixas.isencao = it->second;
    }
    return caixas;
}

void mostraRegime(Tdtm& dtm, const Date& mes, const std::string& servico) {
    // Reads back through a query, not the regime cursor, so what is printed is what the database
    // holds for this declarant, month and service of type 'N'.
    auto st = dtm.DBZIM.prepared(
        "SELECT IN_REG_CONS_NF, DC_PROC_CONS_NF, IN_REG_ECF, DC_PROC_ECF, IN_REG_CCM_CENTRA, DC_PROC_CCM_CENTRA, "
        "CD_CCM_CENTRA, IN_REG_AUT, DC_PROC_AUT, PC_ISEN_ISS FROM dado_fiscal_regime WHERE CD_CNPJ_CPF_DEC = ? AND "
        "CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = 'N' AND NR_SERV = ?");
    Cursor& df = dtm.tblDado_Fiscal;
    st->bind(1, df.field("CD_CNPJ_CPF_DEC"));
    st->bind(2, df.field("CD_CCM_DEC"));
    st->bind(3, mes);
    st->bind(4, servico);
    const std::string titulo = "Serviço " + servico + " em " + mes.monthText();
    if (!st->step()) {
        std::cout << titulo << ": sem regime especial\n";
        return;
    }
    std::cout << titulo << ":";
    const char* nomes[] = {"IN_REG_CONS_NF",     "DC_PROC_CONS_NF", "IN_REG_ECF", "DC_PROC_ECF", "IN_REG_CCM_CENTRA",
                           "DC_PROC_CCM_CENTRA", "CD_CCM_CENTRA",   "IN_REG_AUT", "DC_PROC_AUT", "PC_ISEN_ISS"};
    // The order of nomes must match the SELECT's ten columns; NULL columns are left out of the
    // line.
    for (int i = 0; i < 10; ++i)
        if (!st->column(i).isNull()) std::cout << "\t" << nomes[i] << "=" << texto(st->column(i));
    std::cout << "\n";
}

// --- nota complemento ------------------------------------------------------------------------------

// The invoice named by --tipo, --serie and --numero, current in the invoice view.
void abreNota(Tdtm& dtm, const Opcoes& o) {
    // Type and series are uppercased before the locate, so lowercase arguments match.
    const std::string tipo = upperLatin(o.exige("tipo")), serie = upperLatin(o.exige("serie"));
    const auto numero = parseInteger(o.exige("numero"));
    // A number that does not parse, or is zero or negative, is refused; the message repeats the
    // text as given.
    if (!numero || *numero < 1) throw erro("Número da Nota Fiscal inválido: " + o.exige("numero"));
    if (!dtm.tblNF_emitida.locate({"TP_NF", "TP_SERIE_NF", "NR_NF"}, {tipo, serie, std::int64_t(*numero)}))
        throw erro("Nota Fiscal não encontrada: tipo " + tipo + ", série " + serie + ", número " +
                   std::to_string(*numero));
}

// The words must fill boxes of the dialogs this invoice shows.
void exigeCamposDosDialogos(Cursor& nf, const Campos& campos) {
    // Union of the fields of every dialog that the invoice's complements bring up, as chosen by
    // its type, series and situation.
    std::set<std::string> usados;
    for (const std::string& tipo :
         ComplementosDaNota(nf.asString("TP_NF"), nf.asString("TP_SERIE_NF"), nf.asString("IN_SIT_NF")))
        for (const std::string& c : CamposDoDialogo(DialogoDoComplemento(tipo))) usados.insert(c);
    // When no dialog applies, usados is empty and no word is refused here.
    for (const auto& [campo, valor] : campos)
        if (!usados.empty() && !usados.count(campo))
            throw erro(campo + " não se aplica aos complementos desta Nota Fiscal");
}

void mostraComplementos(Tdtm& dtm) {
    Cursor& c = dtm.tblNF_Complemento;
    // Opened on demand, then walked from the first row.
    if (!c.active()) c.open();
    for (c.first(); !c.eof(); c.next()) {
        std::cout << "Complemento " << c.asString("IN_COMPL_NF");
        for (const char* f : {"NR_NF_FINAL", "DC_COMPL_NF", "TP_ISEN_NF"})
            if (!c.isNull(f)) std::cout << "\t" << f << "=" << texto(c.field(f));
        std::cout << "\n";
    }
}

}  // namespace

// Words are parsed first, so a usage error stops the command before any database work.
// PreparaRegime must run before preencheRegime, which needs its isencaoHabilitada. When
// ConfirmaRegime does not close, the row is cancelled and the exit status is 1.
int ComandoRegime(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    const Campos campos = camposDasPalavras(o, "dado_fiscal_regime", camposDoRegime());
    abreServico(dtm, o, "N");
    const AberturaRegime abertura = PreparaRegime(dtm);
    const CaixasRegime caixas = preencheRegime(dtm, campos, abertura.isencaoHabilitada);
    if (!ConfirmaRegime(dtm, prompter, caixas).fecha) {
        CancelaRegime(dtm);
        return 1;
    }
    // --mes is parsed again here; --servico is surely present because abreServico already required
    // it.
    mostraRegime(dtm, mesInformado(o), o.exige("servico"));
    return 0;
}

int ComandoComplementoNota(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    const Campos campos =
        camposDasPalavras(o, "nf_complemento", {"NR_NF_FINAL", "DC_COMPL_NF", "TP_ISEN_NF"});
    abreServico(dtm, o, "N");
    abreNota(dtm, o);
    Cursor& nf = dtm.tblNF_emitida;
    exigeCamposDosDialogos(nf, campos);
    // A dialog that would stay open has nobody to answer it again: its row
    // is abandoned and the command stops there, the dialogs before it stored.
    s.session.onShowRecordDialog = [&](const std::string& dialogo) {
        // When RespondeComplemento cannot answer the dialog, the complement row is cancelled and
        // the throw unwinds out of ComplementoDaNota.
        if (RespondeComplemento(dtm, prompter, dialogo, campos)) return;
        dtm.tblNF_Complemento.cancel();
        throw erro("Complemento não gravado (" + dialogo + ")");
    };
    // A refusal inside the complement flow gives exit status 1 with nothing printed.
    if (!ComplementoDaNota(dtm, prompter)) return 1;
    if (nf.inEdit()) {
        // The exempt invoice left without an object: its situation must be chosen again.
        nf.cancel();
        throw erro("Objeto da Isenção não informado: o complemento foi excluído e a situação da Nota Fiscal deve "
                   "ser escolhida de novo.");
    }
    // Prints every row of the complement view, one per line.
    mostraComplementos(dtm);
    return 0;
}

}  // namespace zim
