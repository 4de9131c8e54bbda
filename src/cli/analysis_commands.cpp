#include "cli/analysis_commands.h"

#include <iostream>

#include "app/startup.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "declaration/analysis.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The window breaks a line at each "\r" of a message; so does the terminal.
void imprime(const std::string& linha) {
    std::string texto = linha;
    for (char& c : texto)
        if (c == '\r') c = '\n';
    std::cout << texto << '\n';
}

}  // namespace

int ComandoAnalisar(Sistema& sistema, const Opcoes& o) {
    const DeclaranteAberto d = abreDeclarante(*sistema.dtm, o);
    EstadoAnalise estado;
    estado.escreve = imprime;
    auto veredito = AnalisaIncidencia(*sistema.dtmClone, d.cnpj, d.ccm, mesInformado(o), estado, nullptr);
    std::cout.flush();
    return veredito == VereditoAnalise::ComErros ? 1 : 0;
}

}  // namespace zim
