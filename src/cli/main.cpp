// zim-cli: the ZIM core without windows, for batch work and automation.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/globals.h"
#include "app/reference_update.h"
#include "app/startup.h"
#include "cli/analysis_commands.h"
#include "cli/cli_prompter.h"
#include "cli/declarant_commands.h"
#include "cli/document_commands.h"
#include "cli/generation_commands.h"
#include "cli/import_commands.h"
#include "cli/invoice_commands.h"
#include "cli/deduction_commands.h"
#include "cli/options.h"
#include "cli/regime_commands.h"
#include "cli/summary_commands.h"
#include "cli/ticket_commands.h"
#include "cli/transmission_commands.h"
#include "store/database.h"

namespace {

using zim::FormaDoComando;

// The answers a routine may ask for, accepted by every command that runs rules.
const std::set<std::string> kRespostas = {"escolha", "pasta", "usuario", "senha"};

// The options that name an invoice: declarant, month, declared service, type, series and number.
const std::set<std::string> kNota = {"cnpj", "ccm", "mes", "servico", "tipo", "serie", "numero"};

// Adds the answer options (escolha, pasta, usuario, senha) to a command's own value options. The
// set is taken by value and returned, so com({"cnpj"}) yields five names and the caller's set is
// untouched.
std::set<std::string> com(std::set<std::string> proprias) {
    proprias.insert(kRespostas.begin(), kRespostas.end());
    return proprias;
}

const std::map<std::string, FormaDoComando>& comandos() {
    // Each key is the full command name, either one word or a group word and an action joined by a
    // space. The value holds the usage line, the options that take a value, the options that are
    // bare flags, and a boolean. In this table the boolean is true exactly for the usages that
    // take bare words (CAMPO=valor or ARQUIVO...).
    static const std::map<std::string, FormaDoComando> c = {
        {"info", {"info", {}, {}, false}},
        {"analisar", {"analisar --cnpj X [--ccm Y] --mes MM/aaaa", {"cnpj", "ccm", "mes"}, {}, false}},
        {"declarante incluir", {"declarante incluir CAMPO=valor ... [NR_SERV=código ...]", com({}), {}, true}},
        {"declarante listar", {"declarante listar", {}, {}, false}},
        {"declarante excluir", {"declarante excluir --cnpj X [--ccm Y] --sim", com({"cnpj", "ccm"}), {"sim"}, false}},
        {"mes abrir",
         {"mes abrir --cnpj X [--ccm Y] --mes MM/aaaa [--regime N|F|M] [--reducao P]",
          com({"cnpj", "ccm", "mes", "regime", "reducao"}), {}, false}},
        {"mes marcar",
         {"mes marcar --cnpj X [--ccm Y] --mes MM/aaaa [--servico CÓDIGO] [IN_MOV_DF=S|N] [IN_REG_ESTIM=S|N] "
          "[IN_DISP_DOC=S|N] [--sim]",
          com({"cnpj", "ccm", "mes", "servico"}), {"sim"}, true}},
        {"mes excluir",
         {"mes excluir --cnpj X [--ccm Y] --mes MM/aaaa --sim", com({"cnpj", "ccm", "mes"}), {"sim"}, false}},
        {"nota incluir",
         {"nota incluir --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO [--silencioso] CAMPO=valor ...",
          com({"cnpj", "ccm", "mes", "servico"}), {"silencioso"}, true}},
        {"nota alterar",
         {"nota alterar --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO --tipo T --serie S --numero N "
          "[--silencioso] CAMPO=valor ...",
          com(kNota), {"silencioso"}, true}},
        {"nota excluir",
         {"nota excluir --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO --tipo T --serie S --numero N --sim",
          com(kNota), {"sim"}, false}},
        {"nota listar",
         {"nota listar --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO", {"cnpj", "ccm", "mes", "servico"}, {},
          false}},
        {"deducao incluir",
         {"deducao incluir --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO --tipo T --serie S --numero N "
          "[--silencioso] TP_DED=E|M CAMPO=valor ...",
          com(kNota), {"silencioso"}, true}},
        {"deducao listar",
         {"deducao listar --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO --tipo T --serie S --numero N",
          com(kNota), {}, false}},
        {"deducao excluir",
         {"deducao excluir --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO --tipo T --serie S --numero N "
          "[--silencioso] TP_DED=E|M [CD_CNPJ_CPF_DED=emitente] NR_DOC_DED=número --sim",
          com(kNota), {"sim", "silencioso"}, true}},
        {"bilhete incluir",
         {"bilhete incluir --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO [--silencioso] TP_ING=H|C CAMPO=valor ...",
          com({"cnpj", "ccm", "mes", "servico"}), {"silencioso"}, true}},
        {"bilhete excluir",
         {"bilhete excluir --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO --tipo H|C --sequencia N --sim",
          com({"cnpj", "ccm", "mes", "servico", "tipo", "sequencia"}), {"sim"}, false}},
        {"bilhete listar",
         {"bilhete listar --cnpj X [--ccm Y] --mes MM/aaaa --servico CODIGO", {"cnpj", "ccm", "mes", "servico"}, {},
          false}},
        {"documento incluir",
         {"documento incluir --cnpj X [--ccm Y] --mes MM/aaaa [--silencioso] CAMPO=valor ...",
          com({"cnpj", "ccm", "mes"}), {"silencioso"}, true}},
        {"documento excluir",
         {"documento excluir --cnpj X [--ccm Y] --mes MM/aaaa --sequencia N --sim",
          com({"cnpj", "ccm", "mes", "sequencia"}), {"sim"}, false}},
        {"documento listar", {"documento listar --cnpj X [--ccm Y] --mes MM/aaaa", {"cnpj", "ccm", "mes"}, {}, false}},
        {"regime definir",
         {"regime definir --cnpj X [--ccm Y] --mes MM/aaaa --servico CÓDIGO [IN_REG_CONS_NF=S|N] "
          "[DC_PROC_CONS_NF=...] [IN_REG_ECF=S|N] [DC_PROC_ECF=...] [IN_REG_CCM_CENTRA=S|N] [DC_PROC_CCM_CENTRA=...] "
          "[CD_CCM_CENTRA=...] [IN_REG_AUT=S|N] [DC_PROC_AUT=...] [PC_ISEN_ISS=0 a 100]",
          com({"cnpj", "ccm", "mes", "servico"}), {}, true}},
        {"nota complemento",
         {"nota complemento --cnpj X [--ccm Y] --mes MM/aaaa --servico CÓDIGO --tipo T --serie S --numero N "
          "[NR_NF_FINAL=...] [DC_COMPL_NF=...] [TP_ISEN_NF=HIS|OUTRO]",
          com(kNota), {}, true}},
        {"gerar",
         {"gerar (--cnpj X [--ccm Y] | --todos) --mes MM/aaaa --pasta PASTA --responsavel-nome NOME "
          "--responsavel-cpf CPF [--responsavel-rg RG] [--responsavel-qualificacao Q] [--responsavel-telefone T] "
          "[--responsavel-email E] [--responsavel-anterior-cpf CPF --responsavel-anterior-rg RG] [--retificacao] "
          "[--sim]",
          com({"cnpj", "ccm", "mes", "responsavel-nome", "responsavel-cpf", "responsavel-rg",
               "responsavel-qualificacao", "responsavel-telefone", "responsavel-email", "responsavel-anterior-cpf",
               "responsavel-anterior-rg"}),
          {"todos", "retificacao", "sim"}, false}},
        {"transmitir",
         {"transmitir ARQUIVO... [--servidor URL] [--proxy HOST:PORTA [--proxy-usuario U] | --sem-proxy] [--sim]   "
          "(a senha do proxy vem de ZIM_PROXY_SENHA ou é pedida no terminal)",
          {"servidor", "proxy", "proxy-usuario"}, {"sim", "sem-proxy"}, true}},
        {"protocolo", {"protocolo ARQUIVO... [--pdf ARQUIVO]", {"pdf"}, {}, true}},
        {"importar notas", {"importar notas ARQUIVO... [--ccm CCM]", {"ccm"}, {}, true}},
        {"importar bilhetes", {"importar bilhetes ARQUIVO... [--ccm CCM] [--sim]", {"ccm"}, {"sim"}, true}},
        {"importar documentos", {"importar documentos ARQUIVO... [--ccm CCM] [--sim]", {"ccm"}, {"sim"}, true}},
        {"importar deducoes", {"importar deducoes ARQUIVO... [--ccm CCM]", {"ccm"}, {}, true}},
        {"exportar notas", {"exportar notas --cnpj X [--ccm Y] --mes MM/aaaa --arquivo ARQUIVO",
                            {"cnpj", "ccm", "mes", "arquivo"}, {}, false}},
        {"exportar bilhetes", {"exportar bilhetes --cnpj X [--ccm Y] --mes MM/aaaa --arquivo ARQUIVO",
                               {"cnpj", "ccm", "mes", "arquivo"}, {}, false}},
        {"exportar documentos", {"exportar documentos --cnpj X [--ccm Y] --mes MM/aaaa --arquivo ARQUIVO",
                                 {"cnpj", "ccm", "mes", "arquivo"}, {}, false}},
        {"exportar deducoes", {"exportar deducoes --cnpj X [--ccm Y] --mes MM/aaaa --arquivo ARQUIVO",
                               {"cnpj", "ccm", "mes", "arquivo"}, {}, false}},
        {"resumo devido",
         {"resumo devido --cnpj X [--ccm Y] --mes MM/aaaa [--pdf ARQUIVO]", {"cnpj", "ccm", "mes", "pdf"}, {},
          false}},
        {"resumo retido",
         {"resumo retido --cnpj X [--ccm Y] --mes MM/aaaa [--pdf ARQUIVO]", {"cnpj", "ccm", "mes", "pdf"}, {},
          false}},
    };
    return c;
}

// Commands named by two words: a group and what to do with it.
const std::set<std::string>& gruposDeComandos() {
    // A first argument found here must be followed by an action word. main joins the two into the
    // key looked up in comandos(). Any other first argument is looked up as it stands.
    static const std::set<std::string> g = {"declarante", "mes",       "nota",   "deducao", "regime",
                                            "bilhete",    "documento", "resumo", "importar", "exportar"};
    return g;
}

void listaComandos(std::ostream& out) {
    out << "uso: zim-cli <comando> [opções]   (zim-cli <comando> --help mostra o uso de um comando)\n"
           "comandos:\n";
    // std::map iterates in key order, so usages are listed alphabetically by command name, not in
    // the order the table is written.
    for (const auto& [nome, forma] : comandos()) out << "  " << forma.uso << "\n";
    // The three exit codes listed here are the ones main and executa return: 0, 1 from executa on
    // failure, and 2 from usoIncorreto.
    out << "CNPJ/CPF, CCM e CEP podem ser digitados com ou sem a pontuação; o mês é sempre MM/aaaa.\n"
           "Status de saída: 0 feito, 1 recusado pelas regras ou erro, 2 linha de comando incorreta.\n";
}

// Every command-line error exits 2 through here. With an empty usage line (no command, an unknown
// command, or a group without an action), the whole command list goes to stderr instead of one
// usage line.
int usoIncorreto(const std::string& motivo, const std::string& uso) {
    std::cerr << "zim-cli: " << motivo << "\n";
    if (uso.empty()) listaComandos(std::cerr);
    else std::cerr << "uso: zim-cli " << uso << "\n";
    return 2;
}

int info(zim::CliPrompter& prompter) {
    auto sistema = zim::IniciaSistema(prompter);
    // info runs the same start and reference-table update as the other commands, so it also brings
    // the tables up to date before printing their versions. If the update reports failure it exits
    // 1.
    if (!zim::AtualizaTabelasReferencia(*sistema->dtm, prompter)) return 1;
    auto versoes = zim::LerVersoesTabelas(*sistema->dtm);
    std::cout << "Sistema: " << zim::VersaoSistema << "\n"
              << "Pasta de dados: " << zim::PastaDados() << "\n"
              << "Tabela de Serviços: " << versoes.servicos << "\n"
              << "Tabela de Municípios: " << versoes.municipios << "\n";
    return 0;
}

// Copies the answer options into the prompter before anything runs, so a question raised deep
// inside a command's rules is answered from the command line instead of a window. Commands that do
// not accept an option leave that field with whatever Opcoes holds for an option that was not
// given.
void preparaRespostas(zim::CliPrompter& prompter, const zim::Opcoes& o) {
    prompter.answerYes = o.sinal("sim");
    prompter.choice = o.valor("escolha");
    prompter.folder = o.valor("pasta");
    prompter.user = o.valor("usuario");
    prompter.password = o.valor("senha");
    // --arquivo also serves as the answer to a save-file question. exportar is the only command in
    // the table that accepts it.
    prompter.fileToSave = o.valor("arquivo");
}

// sub is the action word of a two-word command and is empty otherwise. Dispatch goes by full name
// for single names and for the two-word commands whose handlers differ from their group's, then by
// group.
int executa(const std::string& nome, const std::string& sub, const zim::Opcoes& o) {
    zim::CliPrompter prompter;
    preparaRespostas(prompter, o);
    try {
        if (nome == "info") return info(prompter);
        // protocolo never starts the system, and info starts it itself, so both are dispatched
        // before the start below.
        if (nome == "protocolo") return zim::ComandoProtocolo(o);
        // The same start as the program's: data folder, modules and reference update.
        auto sistema = zim::IniciaSistema(prompter);
        if (!zim::AtualizaTabelasReferencia(*sistema->dtm, prompter)) return 1;
        if (nome == "analisar") return zim::ComandoAnalisar(*sistema, o);
        if (nome == "regime definir") return zim::ComandoRegime(*sistema, prompter, o);
        if (nome == "nota complemento") return zim::ComandoComplementoNota(*sistema, prompter, o);
        if (nome == "gerar") return zim::ComandoGerar(*sistema, prompter, o);
        if (nome == "transmitir") return zim::ComandoTransmitir(*sistema, o);
        // For a one-word name, find returns npos and substr takes the whole string.
        const std::string grupo = nome.substr(0, nome.find(' '));
        if (grupo == "declarante") return zim::ComandoDeclarante(*sistema, prompter, sub, o);
        if (grupo == "mes") return zim::ComandoMes(*sistema, prompter, sub, o);
        if (grupo == "deducao") return zim::ComandoDeducao(*sistema, prompter, sub, o);
        if (grupo == "resumo") return zim::ComandoResumo(*sistema, sub, o);
        if (grupo == "importar") return zim::ComandoImportar(*sistema, sub, o);
        if (grupo == "exportar") return zim::ComandoExportar(*sistema, sub, o);
        if (grupo == "bilhete") return zim::ComandoBilhete(*sistema, prompter, sub, o);
        if (grupo == "documento") return zim::ComandoDocumento(*sistema, prompter, sub, o);
        // Only nota incluir, alterar, excluir and listar get here: every other name in comandos()
        // is dispatched above, including nota complemento.
        return zim::ComandoNota(*sistema, prompter, sub, o);
    } catch (const zim::UsoIncorreto& e) {
        // A usage error found while the command runs still exits 2, with this command's usage
        // line. at() finds the name because main calls executa only with a key found in
        // comandos().
        return usoIncorreto(e.what(), comandos().at(nome).uso);
    } catch (...) {
        // Any other failure, whether a refusal by the rules or an error, is reported through the
        // prompter and exits 1.
        prompter.error(zim::textOfCurrentException());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped, so args[0] is the command word.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usoIncorreto("informe um comando", {});
    if (args[0] == "--help" || args[0] == "-h") {
        listaComandos(std::cout);
        return 0;
    }
    std::string nome = args[0];
    size_t desde = 1;
    if (gruposDeComandos().count(nome)) {
        // "zim-cli nota --help" prints the usage of every command in the group. "zim-cli nota"
        // alone falls through to a usage error.
        if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
            if (args.size() >= 2) {
                for (const auto& [n, forma] : comandos())
                    if (n.rfind(nome + " ", 0) == 0) std::cout << "uso: zim-cli " << forma.uso << "\n";
                return 0;
            }
            return usoIncorreto("informe o que fazer com " + nome, {});
        }
        // E.g. "nota" then "incluir" gives the key "nota incluir", and options are read from
        // args[2] on.
        nome += " " + args[1];
        desde = 2;
    }
    auto it = comandos().find(nome);
    if (it == comandos().end()) return usoIncorreto("comando desconhecido: " + nome, {});
    zim::Opcoes o;
    try {
        // The words are checked against this command's form. A bad option exits 2 with this
        // command's usage line, before any data folder is touched.
        o = zim::Opcoes::le(args, desde, it->second);
    } catch (const zim::UsoIncorreto& e) {
        return usoIncorreto(e.what(), it->second.uso);
    }
    // --help after a full command prints its usage and exits 0 without starting the system.
    if (o.ajuda) {
        std::cout << "uso: zim-cli " << it->second.uso << "\n";
        return 0;
    }
    // A store held by another program: say why the command waits.
    zim::Database::setBusyNotice([](bool aguardando) {
        // Only a true argument prints the notice. A false argument prints nothing.
        if (aguardando) std::cerr << "Aguardando: o banco de dados está em uso por outro programa...\n";
    });
    // desde == 2 means a group word was consumed, so args[1] is passed as the action.
    return executa(nome, desde == 2 ? args[1] : std::string(), o);
}
