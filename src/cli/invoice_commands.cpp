#include "cli/invoice_commands.h"

#include <iostream>

#include "app/startup.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/prompter.h"
#include "base/session.h"
#include "cli/cli_prompter.h"
#include "cli/grid_rows.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "domain/places.h"
#include "records/complements.h"
#include "records/invoice_listing.h"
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

// The invoice's fields and the complement dialog's answers, apart.
struct Palavras {
    Campos nota, complemento;
};

Palavras lePalavras(const Opcoes& o) {
    const std::vector<std::string>& respostas = camposDoComplemento();
    std::vector<std::string> aceitos = camposDaGrade();
    aceitos.insert(aceitos.end(), respostas.begin(), respostas.end());
    Palavras p;
    p.nota = leCampos(o);
    aceitaSomente(p.nota, aceitos);
    for (const std::string& campo : respostas)
        if (auto resposta = p.nota.extract(campo)) p.complemento.insert(std::move(resposta));
    return p;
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

// Digits alone, as many as a whole number holds (an invoice number has 8).
std::int64_t opcaoNumero(const Opcoes& o) {
    const std::string n = o.exige("numero");
    const auto numero = n.find_first_not_of("0123456789") == std::string::npos ? parseInteger(n) : std::nullopt;
    if (!numero) throw UsoIncorreto("--numero deve ser o número da Nota Fiscal, só com algarismos");
    return *numero;
}

// The invoice named by --tipo, --serie and --numero, current in the view.
void localizaNota(Cursor& nf, const Opcoes& o) {
    const std::string tipo = o.exige("tipo"), serie = o.exige("serie");
    const std::int64_t numero = opcaoNumero(o);
    if (!nf.locate({"TP_NF", "TP_SERIE_NF", "NR_NF"}, {tipo, serie, numero}))
        throw erro("Nota Fiscal não encontrada: " + tipo + " série " + serie + " número " + std::to_string(numero));
}

int incluiOuAltera(Sistema& s, Prompter& prompter, const Opcoes& o, bool inclui) {
    Tdtm& dtm = *s.dtm;
    abreServico(dtm, o, "N");
    const Palavras p = lePalavras(o);
    dtm.session.ModoSilencioso = o.sinal("silencioso");
    respondeComplementos(dtm, prompter, p.complemento);
    Cursor& nf = dtm.tblNF_emitida;
    if (!inclui) localizaNota(nf, o);
    // The invoice, its complements and the deductions' write-back are stored
    // together or not at all.
    const bool comEstado = LocalComEstado(mesInformado(o));
    const AoEntrarNaColuna propoeMunicipio = [comEstado](Cursor& linha, const std::string& campo) {
        if (campo == "NM_MUNI_NF") PropoeMunicipioDoEstado(linha, "SG_ESTADO_NF", "NM_MUNI_NF", comEstado);
    };
    gravaLinha(nf, inclui, camposDaGrade(), p.nota, inclui ? propoeMunicipio : AoEntrarNaColuna{});
    std::cout << (inclui ? "Nota Fiscal incluída: " : "Nota Fiscal alterada: ") << nf.asString("TP_NF") << " série "
              << nf.asString("TP_SERIE_NF") << " número " << nf.asString("NR_NF") << "\n";
    return 0;
}

int exclui(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    abreServico(dtm, o, "N");
    Cursor& nf = dtm.tblNF_emitida;
    localizaNota(nf, o);
    if (!excluiLinhaAtual(nf, prompter)) return 1;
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
