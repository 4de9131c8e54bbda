/*
 * Wires cpp-httplib's routes to the declaration server's handlers and holds the state they share.
 * An announcement whose status permits sending creates a random session id, which is kept in
 * sessoes_ and given as a cookie. A POST to /declaracao is taken only with such a cookie, and its
 * body is streamed into a Recebimento. Nothing removes a session, so one announcement can cover
 * several sends. encerra sets the stop flag under the mutex, wakes any delayed send and then stops
 * the listener.
 */
#include "server.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "receiving.h"

namespace zim {

namespace {

constexpr const char* kCookie = "ZIMSESSAO";
constexpr const char* kTexto = "text/plain; charset=utf-8";

// Every plain-text answer gets a final newline here, so Resposta texts are written without one.
void responde(httplib::Response& res, const Resposta& r) {
    res.status = r.status;
    res.set_content(r.texto + "\n", kTexto);
}

// Without a page option the page is empty. A file that cannot be opened leaves the stream failed
// and throws; this runs in the constructor, so the server never opens.
std::string leArquivo(const std::optional<std::string>& caminho) {
    if (!caminho) return {};
    std::ifstream in(*caminho, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in) throw std::runtime_error("Não foi possível ler a página inicial " + *caminho + ".");
    return ss.str();
}

// Built on each request, so the count and the time are current. The count is read under the
// folder's lock.
std::string paginaPropria(std::size_t recebidas) {
    return "<html><head><meta charset=\"utf-8\"><title>Sistema ZIM</title></head>\n"
           "<body>\n<h2>Sistema ZIM</h2>\n"
           "<p>Servidor de declarações de ensaio do Município de Água Roxa.</p>\n"
           "<p>Declarações recebidas: " + std::to_string(recebidas) + "</p>\n"
           "<p>Página gerada em " + MomentoAtual() + ".</p>\n"
           "</body></html>\n";
}

// A query's names and values percent-encoded, all but the unreserved
// characters of RFC 3986. cpp-httplib hands the query over decoded only.
std::string consultaCodificada(const httplib::Params& params) {
    std::string consulta;
    const auto codifica = [&](const std::string& texto) {
        // Iterating as unsigned char keeps bytes above 127 positive, so %02X prints exactly two
        // digits. For example, 'ã' (C3 A3) becomes "%C3%A3" and a space becomes "%20".
        for (const unsigned char c : texto) {
            const bool naoReservado = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                      c == '-' || c == '.' || c == '_' || c == '~';
            if (naoReservado) {
                consulta += char(c);
            } else {
                // Four bytes hold '%', two hex digits and the terminator.
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", c);
                consulta += escape;
            }
        }
    };
    for (const auto& [nome, valor] : params) {
        // The first pair opens with '?' and each later one with '&'. With no parameters the result
        // is empty, so the target gets no '?'.
        consulta += consulta.empty() ? "?" : "&";
        codifica(nome);
        consulta += '=';
        codifica(valor);
    }
    return consulta;
}

// The value of the session cookie among the request's cookies ("a=1; ZIMSESSAO=...").
std::string cookieDaSessao(const httplib::Request& req) {
    // Each Cookie header is split at ';' and leading spaces are dropped. The first item that
    // starts with "ZIMSESSAO=" wins. With none, the result is an empty string.
    const std::string nome = std::string(kCookie) + "=";
    for (size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
        std::istringstream cookies(req.get_header_value("Cookie", i));
        for (std::string c; std::getline(cookies, c, ';');) {
            c.erase(0, c.find_first_not_of(' '));
            if (c.rfind(nome, 0) == 0) return c.substr(nome.size());
        }
    }
    return {};
}

}  // namespace

std::string UrlDoServidor(const std::string& endereco, int porta) {
    const bool ipv6 = endereco.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + endereco + "]" : endereco) + ":" + std::to_string(porta);
}

// With no --tabelas, the version of the reference tables is the only one accepted. The page file
// is read here, so an unreadable one stops startup.
ServidorDeDeclaracoes::ServidorDeDeclaracoes(const OpcoesServidor& opcoes, PastaDeRecebimento& pasta)
    : opcoes_(opcoes),
      aceitas_{opcoes.versoes, opcoes.versoesComAviso,
               opcoes.tabelas.empty() ? std::vector{VersaoDasTabelasDeReferencia()} : opcoes.tabelas},
      paginaDoArquivo_(leArquivo(opcoes.paginaInicial)),
      pasta_(pasta) {
    using namespace std::placeholders;
    // With --redireciona, "/" only redirects and /anuncio alone announces.
    if (opcoes_.redireciona)
        http_.Get("/", std::bind(&ServidorDeDeclaracoes::redireciona, this, _1, _2));
    else
        http_.Get("/", std::bind(&ServidorDeDeclaracoes::anuncia, this, _1, _2));
    http_.Get("/anuncio", std::bind(&ServidorDeDeclaracoes::anuncia, this, _1, _2));
    // A handler that takes a ContentReader gets the body in chunks as it arrives, not buffered
    // whole.
    http_.Post("/declaracao", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& leitor) { recebe(req, res, leitor); });
    http_.Get("/zim.html", std::bind(&ServidorDeDeclaracoes::paginaInicial, this, _1, _2));
    // An exception escaping a handler, such as a storage failure in guarda, becomes a 500 that
    // carries its what().
    http_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        std::string motivo = "erro desconhecido";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            motivo = x.what();
        } catch (...) {
        }
        responde(res, {500, "Erro no servidor de declarações: " + motivo});
    });
    http_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::cerr << req.method << " " << req.path << " " << res.status << std::endl;
    });
    // An idle kept-alive connection holds a worker until this passes, and
    // the stop waits for every worker.
    http_.set_keep_alive_timeout(1);
}

// For port 0 the system picks a port, which bind_to_any_port returns. A fixed port returns itself,
// or -1 when binding fails. porta_ is kept for enderecoDe when a request has no Host.
int ServidorDeDeclaracoes::abre() {
    porta_ = opcoes_.porta == 0 ? http_.bind_to_any_port(opcoes_.endereco)
                                : (http_.bind_to_port(opcoes_.endereco, opcoes_.porta) ? opcoes_.porta : -1);
    return porta_;
}

bool ServidorDeDeclaracoes::atende() { return http_.listen_after_bind(); }

void ServidorDeDeclaracoes::encerra() {
    {
        std::lock_guard trava(mutex_);
        // The flag is set under the lock before notify_all, so a waiter in aguardaAtraso sees it
        // through its predicate and cannot miss the wake.
        encerrado_ = true;
    }
    encerramento_.notify_all();
    // Last step: atende returns once the listener stops.
    http_.stop();
}

bool ServidorDeDeclaracoes::encerrado() const {
    std::lock_guard trava(mutex_);
    return encerrado_;
}

bool ServidorDeDeclaracoes::aguardaAtraso() {
    std::unique_lock trava(mutex_);
    // wait_for with a predicate returns the predicate's value: true when the stop came. Negated,
    // the result is true only when the whole delay passed. The mutex is released while waiting, so
    // session handling goes on meanwhile.
    const auto atraso = std::chrono::duration<double>(opcoes_.atrasoEnvio);
    return !encerramento_.wait_for(trava, atraso, [this] { return encerrado_; });
}

// The address the client reached the server by, for the addresses the
// announcement hands it.
std::string ServidorDeDeclaracoes::enderecoDe(const httplib::Request& req) const {
    // The Host header as the client sent it gives the name and port it used, which may differ from
    // the bound address.
    if (req.has_header("Host")) return "http://" + req.get_header_value("Host");
    return UrlDoServidor(opcoes_.endereco, porta_);
}

std::string ServidorDeDeclaracoes::novaSessao() {
    std::lock_guard trava(mutex_);
    std::string sessao;
    // Four 32-bit draws, each printed as 8 hex digits, make a 32-character id. The draws happen
    // under the mutex, which also guards aleatorio_.
    for (int i = 0; i < 4; ++i) {
        char parte[9];
        std::snprintf(parte, sizeof parte, "%08x", unsigned(aleatorio_()));
        sessao += parte;
    }
    sessoes_.insert(sessao);
    return sessao;
}

bool ServidorDeDeclaracoes::sessaoValida(const httplib::Request& req) const {
    // The cookie is parsed before locking, so the lock covers only the lookup.
    const std::string sessao = cookieDaSessao(req);
    std::lock_guard trava(mutex_);
    return sessoes_.count(sessao) > 0;
}

void ServidorDeDeclaracoes::anuncia(const httplib::Request& req, httplib::Response& res) {
    // An absent parameter reaches JulgaAnuncio as an empty string.
    const Resposta r = JulgaAnuncio(aceitas_, req.get_param_value("CD_VERSAO"), req.get_param_value("DT_MES"),
                                    req.get_param_value("CD_SERV"));
    // Both addresses are sent with every announcement, whether it is refused or not.
    res.set_header("X-ZIMURL", enderecoDe(req) + "/declaracao");
    res.set_header("X-ZIMTXTURL", enderecoDe(req) + "/zim.html");
    // Only an announcement that lets the file go opens a session to send it in.
    if (PermiteEnvio(r.status)) res.set_header("Set-Cookie", std::string(kCookie) + "=" + novaSessao() + "; Path=/");
    responde(res, r);
}

void ServidorDeDeclaracoes::redireciona(const httplib::Request& req, httplib::Response& res) {
    // The query is encoded again because req.params holds decoded values. This keeps the
    // announcement's parameters for /anuncio.
    res.set_redirect(enderecoDe(req) + "/anuncio" + consultaCodificada(req.params), 302);
}

void ServidorDeDeclaracoes::recebe(const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& leitor) {
    const bool autorizado = sessaoValida(req);
    const bool falhaSimulada = opcoes_.falhaEnvio || opcoes_.falhaEnvioTexto;
    std::optional<Recebimento> recebimento;
    // A Recebimento, and with it a temporary file, exists only when the body will be judged.
    if (autorizado && !falhaSimulada) recebimento.emplace(pasta_, opcoes_.tamanhoMaximo);
    // The whole body is read even when it is not taken, so the answer
    // reaches a client that is still sending.
    leitor([&](const char* dados, size_t n) {
        // Returning true keeps the reader going until the body ends.
        if (recebimento) recebimento->alimenta(std::string_view(dados, n));
        return true;
    });

    // The delay comes after the body is read and before every answer, a simulated failure or a 403
    // included. A stop during the delay answers 503.
    if (opcoes_.atrasoEnvio > 0 && !aguardaAtraso())
        return responde(res, {503, "O servidor está sendo encerrado; a declaração não foi recebida."});
    // The order sets precedence: a failure status beats the failure text, and both beat a missing
    // session. With --falha-envio 500 and no cookie, the answer is 500, not 403.
    if (opcoes_.falhaEnvio)
        return responde(res, {*opcoes_.falhaEnvio, "Falha simulada no recebimento da declaração (ensaio)."});
    if (opcoes_.falhaEnvioTexto)
        return responde(res, {200, "Erro no recebimento da declaração: falha simulada pelo servidor de ensaio."});
    if (!autorizado)
        return responde(res, {403, "Envio recusado: a declaração não foi anunciada nesta sessão."});
    // Reached only when autorizado is true and no failure is simulated, which are exactly the
    // conditions under which recebimento was made.
    responde(res, recebimento->conclui());
}

void ServidorDeDeclaracoes::paginaInicial(const httplib::Request&, httplib::Response& res) {
    if (opcoes_.falhaPagina)
        return responde(res, {*opcoes_.falhaPagina, "Falha simulada da página inicial (servidor de ensaio)."});
    // A page file is sent as text/html with no charset. The built-in page declares UTF-8.
    if (opcoes_.paginaInicial)
        res.set_content(paginaDoArquivo_, "text/html");
    else
        res.set_content(paginaPropria(pasta_.quantidade()), "text/html; charset=utf-8");
}

}  // namespace zim
