/*
 * Runs helper programs as child processes for the tests and reaches them over loopback.
 * `ProcessoEmSegundoPlano` forks and execs a program, reads its standard output line by line from
 * a pipe, and stops it with SIGTERM when `termina` is called or the object is destroyed.
 * `ServidorDeclaracoes` starts the declaration server on port 0 and takes its URL from the first
 * line the server prints. `ProxyComSenha` takes a free port, writes a tinyproxy configuration into
 * its own temporary folder, and waits until that port accepts connections.
 */
#include "support/background_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace zim::test {

ProcessoEmSegundoPlano::ProcessoEmSegundoPlano(const std::string& programa, const std::vector<std::string>& args) {
    int canal[2];
    if (pipe(canal) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    // In the child, standard output becomes the pipe's write end, and then both original pipe
    // descriptors are closed. `execvp` looks the program up on PATH; if it fails, the child exits
    // with 127.
    if (pid_ == 0) {
        dup2(canal[1], STDOUT_FILENO);
        // Its request log would only crowd the test's output.
        if (const int nada = open("/dev/null", O_WRONLY); nada >= 0) dup2(nada, STDERR_FILENO);
        close(canal[0]);
        close(canal[1]);
        std::vector<char*> argv{const_cast<char*>(programa.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(programa.c_str(), argv.data());
        // `_exit` skips the atexit handlers and stdio flushing that the child inherited from the
        // test process.
        _exit(127);
    }
    // The parent closes its copy of the write end so that `read` sees end of file once the child
    // exits.
    close(canal[1]);
    saida_ = canal[0];
}

ProcessoEmSegundoPlano::~ProcessoEmSegundoPlano() {
    termina();
    if (saida_ >= 0) close(saida_);
}

// After the child is reaped, `pid_` becomes -1, so later calls only return the saved status.
// `waitpid` is polled every 10 ms for up to 30 s, then SIGKILL is sent and a blocking wait
// follows. A child ended by a signal gives -1, because `WIFEXITED` is false.
int ProcessoEmSegundoPlano::termina() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    int w = 0;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid_, &w, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limite) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &w, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return status_ = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
}

// Bytes read past a newline stay in `pendente_` for the next call. A timeout, poll failure, end of
// file or read error returns "" and keeps any partial line buffered.
std::string ProcessoEmSegundoPlano::linha(int segundos) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    while (pendente_.find('\n') == std::string::npos) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (resta.count() <= 0) return {};
        pollfd p{saida_, POLLIN, 0};
        if (poll(&p, 1, int(resta.count())) <= 0) return {};
        char buffer[512];
        const ssize_t n = read(saida_, buffer, sizeof buffer);
        if (n <= 0) return {};
        pendente_.append(buffer, size_t(n));
    }
    const auto fim = pendente_.find('\n');
    std::string l = pendente_.substr(0, fim);
    pendente_.erase(0, fim + 1);
    return l;
}

// Binding to port 0 lets the kernel choose a port, and `getsockname` reads back which one it
// chose. The socket is then closed, so the port is free only as of this call.
int PortaLivre() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// Each attempt uses a fresh socket and a new connect, with 50 ms between attempts, until
// `segundos` have passed.
bool AguardaPorta(int porta, int segundos) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    while (std::chrono::steady_clock::now() < limite) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(porta));
        const bool aceitou = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (aceitou) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// With `--porta 0` the server chooses its own port. Its first line, within the default 10 s, must
// start with the prefix, and the rest of that line is the URL. If the constructor throws, the
// already built `processo_` is destroyed, which ends the child.
ServidorDeclaracoes::ServidorDeclaracoes(const std::vector<std::string>& opcoes) {
    std::vector<std::string> args{"--porta", "0", "--pasta", pasta_.str()};
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    processo_ = std::make_unique<ProcessoEmSegundoPlano>(ZIM_DECLARATION_SERVER, args);
    const std::string primeira = processo_->linha();
    const std::string prefixo = "Servidor de declarações em ";
    if (primeira.rfind(prefixo, 0) != 0) throw std::runtime_error("o servidor não começou: " + primeira);
    url_ = primeira.substr(prefixo.size());
}

ProxyComSenha::ProxyComSenha(const std::string& usuario, const std::string& senha) {
    porta_ = PortaLivre();
    const std::string conf = (pasta_.path() / "tinyproxy.conf").string();
    // The temporary `ofstream` is closed at the end of this statement, so the file is complete
    // before tinyproxy reads it.
    std::ofstream(conf) << "Port " << porta_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                        << "BasicAuth " << usuario << " " << senha << "\nDisableViaHeader Yes\nLogLevel Error\n";
    processo_ = std::make_unique<ProcessoEmSegundoPlano>("tinyproxy", std::vector<std::string>{"-d", "-c", conf});
    if (!AguardaPorta(porta_)) throw std::runtime_error("tinyproxy não começou");
}

}  // namespace zim::test
