/*
 * Runs importar and exportar. The word for the file kind (notas, bilhetes, documentos, deducoes)
 * picks the same line type in both directions. Import first checks --ccm against the declarant
 * table. It then reads each named file through ImportaArquivoTexto, with callbacks that answer its
 * questions from --sim, print its messages to stdout, and pick among declarants sharing a CNPJ/CPF
 * by --ccm. Export writes one declarant's month to --arquivo and returns 1 unless the result is
 * Exportado.
 */
#include "cli/import_commands.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "app/startup.h"
#include "base/errors.h"
#include "cli/cli_prompter.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "interchange/text_export.h"
#include "interchange/text_import.h"
#include "store/dtm.h"

namespace zim {

namespace {

const std::map<std::string, TipoDeLinha>& tiposDeArquivo() {
    // The map is built once, on first use, and both commands share it, so a new file kind needs
    // only one entry here.
    static const std::map<std::string, TipoDeLinha> t = {{"notas", TipoDeLinha::NotaEmitida},
                                                         {"bilhetes", TipoDeLinha::Bilhete},
                                                         {"documentos", TipoDeLinha::DocumentoRecebido},
                                                         {"deducoes", TipoDeLinha::Deducao}};
    return t;
}

// --ccm must name a registered declarant's CCM ("SEM CCM" or "0" for none)
// before any file is read.
std::optional<std::string> ccmDasOpcoes(Database& db, const Opcoes& o) {
    auto ccm = o.valor("ccm");
    if (!ccm) return std::nullopt;
    // SemCcm is turned into "0" before the lookup. The declarant table is queried with "0", and
    // the chooser below compares against the same form.
    if (*ccm == SemCcm) *ccm = "0";
    if (!db.scalar("SELECT COUNT(*) FROM declarante WHERE CD_CCM_DEC = ?", {*ccm}).asInt())
        throw UsoIncorreto("--ccm " + *o.valor("ccm") + " não é o CCM de nenhum declarante cadastrado");
    return ccm;
}

}  // namespace

int ComandoImportar(Sistema& sistema, const std::string& tipo, const Opcoes& o) {
    const auto qual = tiposDeArquivo().find(tipo);
    if (qual == tiposDeArquivo().end()) throw UsoIncorreto("tipo de arquivo desconhecido: " + tipo);
    if (o.palavras.empty()) throw UsoIncorreto("informe os arquivos a importar");
    Database& db = sistema.dtm->DBZIM;
    const auto ccm = ccmDasOpcoes(db, o);

    OpcoesDeImportacao opcoes;
    opcoes.tipo = qual->second;
    // The existing-data question: --sim answers Yes, its absence No.
    opcoes.pergunta = [sim = o.sinal("sim")](const std::string& pergunta) {
        std::cerr << "zim-cli: Pergunta: " << CliPrompter::plain(pergunta) << "\n(resposta: "
                  << (sim ? "Sim" : "Não; use --sim para responder Sim") << ")\n";
        return sim;
    };
    opcoes.escreve = [](const std::string& texto) { std::cout << CliPrompter::plain(texto) << "\n"; };
    opcoes.escolheCcm = [&ccm](const std::string& id, const std::vector<std::string>& ccms) -> std::optional<std::string> {
        if (ccm) {
            // The list given to the chooser shows a declarant without a CCM as SemCcm, so "0" is
            // turned back before searching.
            const std::string comoListado = *ccm == "0" ? std::string(SemCcm) : *ccm;
            if (std::find(ccms.begin(), ccms.end(), comoListado) != ccms.end()) return comoListado;
        }
        std::cerr << "zim-cli: Há mais de um declarante com o CNPJ/CPF " << id
                  << (ccm ? " e nenhum tem o CCM de --ccm" : "; informe qual com --ccm") << ".\n";
        return std::nullopt;
    };
    bool todos = true;
    for (const std::string& arquivo : o.palavras) {
        try {
            todos = ImportaArquivoTexto(db, arquivo, opcoes).importado && todos;
        } catch (...) {
            // An exception from one file is printed and counted as a failure, and the loop goes on
            // to the next file.
            std::cerr << "zim-cli: Erro: " << CliPrompter::plain(textOfCurrentException()) << "\n";
            todos = false;
        }
    }
    return todos ? 0 : 1;
}

int ComandoExportar(Sistema& sistema, const std::string& tipo, const Opcoes& o) {
    const auto qual = tiposDeArquivo().find(tipo);
    if (qual == tiposDeArquivo().end()) throw UsoIncorreto("tipo de arquivo desconhecido: " + tipo);
    const std::string arquivo = o.exige("arquivo");
    const Date mes = mesInformado(o);
    const DeclaranteAberto d = abreDeclarante(*sistema.dtm, o);
    const ResultadoDaExportacao r = ExportaMes(sistema.dtm->DBZIM, qual->second, d.cnpj, d.ccm, mes, arquivo);
    if (r.situacao != ResultadoDaExportacao::Situacao::Exportado) {
        std::cerr << "zim-cli: " << r.mensagem << "\n";
        // On failure, a path is still printed to stdout when the result carries one.
        if (!r.arquivo.empty()) std::cout << r.arquivo << "\n";
        return 1;
    }
    std::cout << r.mensagem << "\n" << r.arquivo << "\n";
    return 0;
}

}  // namespace zim
