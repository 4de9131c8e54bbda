#pragma once
// The HTTP side of the declaration server:
//   GET  /            the announcement (or, with --redireciona, a 302 to /anuncio)
//   GET  /anuncio     the announcement
//   POST /declaracao  a declaration file, zlib-compressed, after an announcement
//   GET  /zim.html    the program's home page
// cpp-httplib answers each connection on a thread of its pool; what the
// handlers share (the sessions, the storage folder) is guarded.
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include "announcement.h"
#include "options.h"
#include "storage.h"

namespace zim {

// "http://host:port", an IPv6 address in brackets.
std::string UrlDoServidor(const std::string& endereco, int porta);

class ServidorDeDeclaracoes {
public:
    ServidorDeDeclaracoes(const OpcoesServidor& opcoes, PastaDeRecebimento& pasta);

    // Binds the address; the port it listens on (the one chosen for port 0),
    // or -1 when it cannot bind.
    int abre();
    // Serves until encerra(); false when it could not serve at all.
    bool atende();
    // Stops serving and cuts short a delayed answer; from any thread.
    void encerra();
    bool encerrado() const;

private:
    void anuncia(const httplib::Request& req, httplib::Response& res);
    void redireciona(const httplib::Request& req, httplib::Response& res);
    void recebe(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& leitor);
    void paginaInicial(const httplib::Request& req, httplib::Response& res);

    std::string enderecoDe(const httplib::Request& req) const;
    std::string novaSessao();
    bool sessaoValida(const httplib::Request& req) const;
    // Waits out the rehearsal delay of a send; false when the server stops meanwhile.
    bool aguardaAtraso();

    const OpcoesServidor opcoes_;
    const VersoesAceitas aceitas_;
    const std::string paginaDoArquivo_;
    PastaDeRecebimento& pasta_;
    httplib::Server http_;
    int porta_ = -1;

    mutable std::mutex mutex_;  // the sessions, their random source and the stop
    std::set<std::string> sessoes_;
    std::random_device aleatorio_;
    bool encerrado_ = false;
    std::condition_variable encerramento_;
};

}  // namespace zim
