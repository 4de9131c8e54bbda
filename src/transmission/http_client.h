#pragma once
// The HTTP conversation of one transmission run, on libcurl: one connection
// handle for the whole run, so that the cookies the server sets are sent back
// on the later requests, with the headers the declaration server expects.
// Redirects are never followed here; the run follows the one it allows.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zim {

struct RespostaHttp {
    long status = 0;     // 0 when no answer came
    long falha = 0;      // then, libcurl's number for what went wrong
    std::string motivo;  // the status line's reason phrase, or why no answer came
    std::map<std::string, std::string> cabecalhos;  // by lower-case name, of the last answer
    std::string corpo;   // empty when the body went to a file
    bool respondida() const { return status != 0; }
    std::string cabecalho(const std::string& nome) const;  // "" when absent; any case
};

struct TemposHttp {
    std::chrono::seconds conexao{30};
    // A transfer that moves fewer than `bytesPorSegundo` for `periodoLento`
    // is abandoned: a server that stops answering never hangs the program.
    long bytesPorSegundo = 10;
    std::chrono::seconds periodoLento{60};
};

class ClienteHttp {
public:
    ClienteHttp();
    ~ClienteHttp();
    ClienteHttp(const ClienteHttp&) = delete;
    ClienteHttp& operator=(const ClienteHttp&) = delete;

    void defineTempos(const TemposHttp& tempos);
    // No proxy at all, not even one named by the environment.
    void conexaoDireta();
    // Through the proxy, without authentication until autenticaProxy.
    void defineProxy(const std::string& servidor, int porta);
    void autenticaProxy(const std::string& usuario, const std::string& senha);

    // Called about twenty times a second while a request waits (the windows
    // keep answering); `interromper` true abandons a request that may be
    // abandoned (a GET).
    void defineEspera(std::function<void()> aguardando, std::function<bool()> interromper);

    // The body of a GET is kept up to `limite` bytes; beyond that the request
    // fails (a server's texts are short).
    RespostaHttp get(const std::string& url, size_t limite = 1 << 20);
    RespostaHttp getParaArquivo(const std::string& url, const std::string& caminho);
    // POSTs the file's bytes as the body, read as they are sent.
    RespostaHttp postArquivo(const std::string& url, const std::string& caminho, size_t limite = 16 << 20);

    // The address `referencia` (absolute, or relative as a Location header
    // may give it) as seen from `base`.
    static std::string resolve(const std::string& base, const std::string& referencia);

    // A query value as it travels in an address.
    static std::string codificaNaUrl(const std::string& valor);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace zim
