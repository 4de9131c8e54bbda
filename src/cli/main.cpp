// zim-cli: the ZIM core without windows, for batch work and automation.
#include <iostream>
#include <string>
#include <vector>

#include "base/erro.h"
#include "base/globals.h"
#include "app/reference_update.h"
#include "app/startup.h"
#include "cli/cli_prompter.h"
#include "cli/declarant_commands.h"

namespace {

int usage() {
    std::cerr << "uso: zim-cli <comando>\n"
                 "comandos:\n"
                 "  info    mostra a versão do sistema, a pasta de dados e as versões das tabelas de referência\n"
                 "  declarante incluir CAMPO=valor ... [NR_SERV=código ...]\n"
                 "  declarante listar\n"
                 "  declarante excluir --cnpj X [--ccm Y] --sim\n"
                 "  mes abrir --cnpj X [--ccm Y] --mes MM/aaaa [--regime N|F|M] [--reducao P]\n"
                 "  mes excluir --cnpj X [--ccm Y] --mes MM/aaaa --sim\n";
    return 1;
}

int info(zim::CliPrompter& prompter) {
    auto sistema = zim::IniciaSistema(prompter);
    if (!zim::AtualizaTabelasReferencia(*sistema->dtm, prompter)) return 1;
    auto versoes = zim::LerVersoesTabelas(*sistema->dtm);
    std::cout << "Sistema: " << zim::VersaoSistema << "\n"
              << "Pasta de dados: " << zim::PastaDados() << "\n"
              << "Tabela de Serviços: " << versoes.servicos << "\n"
              << "Tabela de Municípios: " << versoes.municipios << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    zim::CliPrompter prompter;
    try {
        if (args[0] == "info") return info(prompter);
        if (args[0] == "declarante" || args[0] == "mes") {
            // The same start as the program's: data folder, modules and reference update.
            auto sistema = zim::IniciaSistema(prompter);
            if (!zim::AtualizaTabelasReferencia(*sistema->dtm, prompter)) return 1;
            return args[0] == "declarante" ? zim::ComandoDeclarante(*sistema, prompter, args)
                                           : zim::ComandoMes(*sistema, prompter, args);
        }
        std::cerr << "zim-cli: comando desconhecido: " << args[0] << "\n";
        return usage();
    } catch (...) {
        prompter.error(zim::textOfCurrentException());
        return 1;
    }
}
