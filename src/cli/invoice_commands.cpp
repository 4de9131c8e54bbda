#include "cli/invoice_commands.h"

#include <iostream>
#include <map>

#include "app/startup.h"
#include "base/erro.h"
#include "base/format.h"
#include "base/prompter.h"
#include "base/session.h"
#include "cli/cli_prompter.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "domain/input_check.h"
#include "records/complements.h"
#include "records/invoice_listing.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The grid's columns in the order they are typed, so their rules run as
// they do in the grid whatever order the command line names them in.
const std::vector<std::string>& camposDaGrade() {
    static const std::vector<std::string> c = {"DT_EMIS_NF", "TP_NF",      "TP_SERIE_NF",     "NR_NF",
                                               "IN_SIT_NF",  "VL_NF",      "VL_ISS_TOM",      "CD_CNPJ_CPF_TOM",
                                               "SG_ESTADO_NF", "NM_MUNI_NF", "DC_OBS_NF"};
    return c;
}

// What the complement dialog after the post is answered with.
const std::vector<std::string>& camposDoComplemento() {
    static const std::vector<std::string> c = {"NR_NF_FINAL", "DC_COMPL_NF", "TP_ISEN_NF"};
    return c;
}

bool contem(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

struct Palavras {
    std::map<std::string, std::string> nota, complemento;
};

Palavras lePalavras(const Opcoes& o) {
    Palavras p;
    for (const std::string& w : o.palavras) {
        const auto igual = w.find('=');
        if (igual == std::string::npos || igual == 0) throw UsoIncorreto("esperado CAMPO=valor: " + w);
        const std::string campo = w.substr(0, igual), valor = w.substr(igual + 1);
        exigeTextoLimpo(campo, valor);
        if (contem(camposDaGrade(), campo)) p.nota[campo] = valor;
        else if (contem(camposDoComplemento(), campo)) p.complemento[campo] = valor;
        else throw UsoIncorreto("campo desconhecido: " + campo);
    }
    return p;
}

// A typed value the field cannot hold is named with its field.
void digitaCampo(Cursor& c, const std::string& campo, const std::string& valor) {
    try {
        c.setText(campo, valor);
    } catch (const erro&) {
        throw;  // a rule's own message
    } catch (const std::exception& e) {
        throw erro(campo + ": " + e.what());
    }
}

// Types the fields into the row being edited, as the grid does.
void digita(Cursor& nf, const std::map<std::string, std::string>& campos) {
    for (const std::string& campo : camposDaGrade()) {
        auto it = campos.find(campo);
        if (it != campos.end()) digitaCampo(nf, campo, it->second);
    }
}

// The complement dialogs that follow a post are answered from the command
// line, through the dialogs' own steps; a check that would keep a dialog
// open refuses the whole command (its warning was printed).
void respondeComplementos(Tdtm& dtm, Prompter& prompter, const std::map<std::string, std::string>& respostas) {
    dtm.session.onShowRecordDialog = [&dtm, &prompter, respostas](const std::string& dialogo) {
        if (!RespondeComplemento(dtm, prompter, dialogo, respostas))
            throw erro("O complemento da Nota Fiscal não foi aceito.");
    };
}

std::string opcaoNumero(const Opcoes& o) {
    const std::string n = o.exige("numero");
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
        throw UsoIncorreto("--numero deve ser um número");
    return n;
}

// The invoice named by --tipo, --serie and --numero, current in the view.
void localizaNota(Cursor& nf, const Opcoes& o) {
    const std::string tipo = o.exige("tipo"), serie = o.exige("serie"), numero = opcaoNumero(o);
    if (!nf.locate({"TP_NF", "TP_SERIE_NF", "NR_NF"}, {tipo, serie, static_cast<std::int64_t>(std::stoll(numero))}))
        throw erro("Nota Fiscal não encontrada: " + tipo + " série " + serie + " número " + numero);
}

int incluiOuAltera(Sistema& s, Prompter& prompter, const Opcoes& o, bool inclui) {
    Tdtm& dtm = *s.dtm;
    abreServico(dtm, o, "N");
    const Palavras p = lePalavras(o);
    dtm.session.ModoSilencioso = o.sinal("silencioso");
    respondeComplementos(dtm, prompter, p.complemento);
    Cursor& nf = dtm.tblNF_emitida;
    // The invoice, its complements and the deductions' write-back are stored
    // together or not at all.
    Transaction t(dtm.DBZIM);
    if (inclui) {
        nf.append();
    } else {
        localizaNota(nf, o);
        nf.edit();
    }
    digita(nf, p.nota);
    nf.post();
    t.commit();
    std::cout << (inclui ? "Nota Fiscal incluída: " : "Nota Fiscal alterada: ") << nf.asString("TP_NF") << " série "
              << nf.asString("TP_SERIE_NF") << " número " << nf.asString("NR_NF") << "\n";
    return 0;
}

int exclui(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    abreServico(dtm, o, "N");
    Cursor& nf = dtm.tblNF_emitida;
    localizaNota(nf, o);
    if (!prompter.question("Confirma a exclusão do registro selecionado?", "Confirmação")) return 1;
    Transaction t(dtm.DBZIM);
    nf.remove();
    t.commit();
    std::cout << "Nota Fiscal excluída.\n";
    return 0;
}

int lista(Sistema& s, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    abreServico(dtm, o, "N");
    ListaNotas(dtm, std::cout);
    return 0;
}

}  // namespace

int ComandoNota(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes) {
    if (sub == "incluir") return incluiOuAltera(sistema, prompter, opcoes, true);
    if (sub == "alterar") return incluiOuAltera(sistema, prompter, opcoes, false);
    if (sub == "excluir") return exclui(sistema, prompter, opcoes);
    return lista(sistema, opcoes);
}

}  // namespace zim
