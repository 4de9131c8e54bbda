#pragma once
// Real peers of the transmission tests, started on loopback and stopped when
// the test ends: a program run in the background, the reference declaration
// server and tinyproxy asking for a user and password.
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace zim::test {

class ProcessoEmSegundoPlano {
public:
    // Starts the program; its standard output comes through a pipe, its
    // standard error goes nowhere.
    ProcessoEmSegundoPlano(const std::string& programa, const std::vector<std::string>& argumentos);
    // Ends it as termina() does.
    ~ProcessoEmSegundoPlano();
    ProcessoEmSegundoPlano(const ProcessoEmSegundoPlano&) = delete;
    ProcessoEmSegundoPlano& operator=(const ProcessoEmSegundoPlano&) = delete;

    // The next line it writes, within `segundos`; "" when none came.
    std::string linha(int segundos = 10);
    pid_t pid() const { return pid_; }
    // SIGTERM, then waits up to half a minute (SIGKILL after that): its exit
    // status, or -1 when it did not end by itself. Later calls give the same.
    int termina();

private:
    pid_t pid_ = -1;
    int status_ = -1;
    int saida_ = -1;
    std::string pendente_;
};

// A loopback TCP port nobody listens on now.
int PortaLivre();
// Waits until something accepts connections on the loopback port.
bool AguardaPorta(int porta, int segundos = 10);

// The reference declaration server on a free loopback port, its storage in
// a folder of its own; `opcoes` are its rehearsal options.
class ServidorDeclaracoes {
public:
    explicit ServidorDeclaracoes(const std::vector<std::string>& opcoes = {});
    std::string url() const { return url_; }  // "http://127.0.0.1:PORT/"
    std::string pasta() const { return pasta_.str(); }

private:
    TempDir pasta_;
    std::unique_ptr<ProcessoEmSegundoPlano> processo_;
    std::string url_;
};

// tinyproxy on a free loopback port, with Basic authentication of one user.
class ProxyComSenha {
public:
    ProxyComSenha(const std::string& usuario, const std::string& senha);
    int porta() const { return porta_; }

private:
    TempDir pasta_;
    int porta_ = 0;
    std::unique_ptr<ProcessoEmSegundoPlano> processo_;
};

}  // namespace zim::test
