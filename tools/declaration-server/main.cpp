// declaration-server: the reference declaration server, for rehearsing a
// transmission and for the client's tests (docs/declaration-server.md).
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include "options.h"
#include "server.h"
#include "storage.h"

namespace {

using namespace zim;

// SIGINT and SIGTERM are taken by sigwait on the main thread only: blocked
// here, before any thread starts, every thread inherits the block.
sigset_t bloqueiaSinaisDeEncerramento() {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a client gone while its answer is written
    return sinais;
}

int serve(const OpcoesServidor& opcoes) {
    const sigset_t sinais = bloqueiaSinaisDeEncerramento();
    PastaDeRecebimento pasta(opcoes.pasta);
    ServidorDeDeclaracoes servidor(opcoes, pasta);
    const int porta = servidor.abre();
    if (porta < 0) {
        std::cerr << "declaration-server: não foi possível escutar em " << opcoes.endereco << ":" << opcoes.porta
                  << std::endl;
        return 1;
    }
    std::cout << "Servidor de declarações em " << UrlDoServidor(opcoes.endereco, porta) << "/" << std::endl;

    bool falhou = false;
    std::thread atendimento([&] {
        servidor.atende();
        // Serving ended without being stopped: wake the wait below.
        if (!servidor.encerrado()) {
            falhou = true;
            kill(getpid(), SIGTERM);
        }
    });
    int sinal = 0;
    sigwait(&sinais, &sinal);
    servidor.encerra();
    atendimento.join();
    return falhou ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    OpcoesServidor opcoes;
    try {
        opcoes = LeOpcoes(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsoIncorreto& e) {
        std::cerr << "declaration-server: " << e.what() << "\n\n" << kUsoServidor;
        return 2;
    }
    if (opcoes.ajuda) {
        std::cout << kUsoServidor;
        return 0;
    }
    try {
        return serve(opcoes);
    } catch (const std::exception& e) {
        std::cerr << "declaration-server: " << e.what() << std::endl;
        return 1;
    }
}
