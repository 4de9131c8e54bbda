/*
 * Wraps one libcurl easy handle, driven through a multi handle so the caller's wait callback keeps
 * running during a request. The constructor sets options shared by every request. defineTempos,
 * conexaoDireta, defineProxy and autenticaProxy change options that stay on the handle for later
 * requests. get, getParaArquivo and postArquivo set URL and method, prepare a Coleta for the
 * header and body callbacks to fill, and hand it to Impl::executa. executa runs the transfer,
 * calls the wait and cancel callbacks, and turns libcurl's result into a RespostaHttp.
 */
#include "transmission/http_client.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/errors.h"

namespace zim {

namespace {

// Lowercases ASCII only, independent of locale, so header names compare without regard to case.
std::string emMinusculas(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Drops CR, LF and spaces at the end and spaces at the start; tabs are kept.
std::string aparado(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// curl_global_init has to run once before other libcurl use. call_once guarantees that across
// threads and across several ClienteHttp objects.
void iniciaCurl() {
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one request gathers while it runs.
struct Coleta {
    RespostaHttp resposta;
    size_t limite = 0;
    bool excedeu = false;
    FILE* destino = nullptr;  // the body goes to this file when set
    bool falhaAoGravar = false;
};

// Every answer starts with its status line; a later one (after "100
// Continue", for instance) replaces what an earlier one said.
size_t aoReceberCabecalho(char* dados, size_t, size_t n, void* p) {
    auto* c = static_cast<Coleta*>(p);
    const std::string linha(dados, n);
    // Example: "HTTP/1.1 407 Proxy Authentication Required\r\n" gives motivo "Proxy Authentication
    // Required". A line with no second space leaves motivo empty. The numeric status is read later
    // from libcurl, not here.
    if (linha.rfind("HTTP/", 0) == 0) {
        c->resposta.cabecalhos.clear();
        const auto primeiro = linha.find(' ');
        const auto segundo = primeiro == std::string::npos ? std::string::npos : linha.find(' ', primeiro + 1);
        c->resposta.motivo = segundo == std::string::npos ? std::string() : aparado(linha.substr(segundo + 1));
    } else if (const auto doisPontos = linha.find(':'); doisPontos != std::string::npos) {
        // Names are stored lowercased, and a repeated header keeps its last value. Lines without a
        // colon, such as the blank line that ends the headers, are ignored.
        c->resposta.cabecalhos[emMinusculas(linha.substr(0, doisPontos))] = aparado(linha.substr(doisPontos + 1));
    }
    // Returning n tells libcurl the whole line was taken; any other value aborts the transfer.
    return n;
}

// Returning 0 instead of n makes libcurl stop with a write error. The flags set here tell executa
// which cause it was.
size_t aoReceberCorpo(char* dados, size_t, size_t n, void* p) {
    auto* c = static_cast<Coleta*>(p);
    if (c->destino) {
        if (std::fwrite(dados, 1, n, c->destino) != n) {
            c->falhaAoGravar = true;
            return 0;
        }
        return n;
    }
    // The limit counts the whole body so far. Example: with limite 1000 and 900 bytes held, a
    // 200-byte piece aborts the transfer.
    if (c->resposta.corpo.size() + n > c->limite) {
        c->excedeu = true;
        return 0;
    }
    c->resposta.corpo.append(dados, n);
    return n;
}

size_t aoEnviarCorpo(char* dados, size_t tamanho, size_t n, void* p) {
    auto* arquivo = static_cast<FILE*>(p);
    // Returns 0 at end of file, which libcurl takes as the end of the body; a read error aborts
    // the upload.
    const size_t lido = std::fread(dados, 1, tamanho * n, arquivo);
    return std::ferror(arquivo) ? CURL_READFUNC_ABORT : lido;
}

// What went wrong, as the user reads it, with libcurl's own detail.
std::string motivoDaFalha(CURLcode codigo, const char* detalhe) {
    const char* texto = nullptr;
    switch (codigo) {
        case CURLE_COULDNT_RESOLVE_HOST: texto = "O endereço do servidor não foi encontrado"; break;
        case CURLE_COULDNT_RESOLVE_PROXY: texto = "O endereço do servidor proxy não foi encontrado"; break;
        case CURLE_COULDNT_CONNECT: texto = "Não foi possível conectar ao servidor"; break;
        case CURLE_OPERATION_TIMEDOUT: texto = "O servidor deixou de responder"; break;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING: texto = "A conexão com o servidor foi interrompida"; break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR: texto = "A conexão segura com o servidor não pôde ser verificada"; break;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: texto = "O endereço do servidor não é válido"; break;
        default: texto = "A comunicação com o servidor falhou"; break;
    }
    // libcurl's error-buffer detail is preferred. When it is empty, curl_easy_strerror's generic
    // text for the code is used instead.
    return std::string(texto) + " (" + (detalhe && *detalhe ? detalhe : curl_easy_strerror(codigo)) + ")";
}

// libcurl sends the body again when a connection it reused was closed under
// it (a proxy ending a kept-alive connection, a new authentication round):
// the file goes back to where it asks.
int aoVoltarNoCorpo(void* p, curl_off_t deslocamento, int origem) {
    // Success lets libcurl resend from the requested offset; failure makes it give up the
    // retransmission.
    return std::fseek(static_cast<FILE*>(p), long(deslocamento), origem) == 0 ? CURL_SEEKFUNC_OK
                                                                                : CURL_SEEKFUNC_FAIL;
}

}  // namespace

// The name is lowercased the same way the stored keys were, so any spelling of a header name
// matches. A missing header gives "".
std::string RespostaHttp::cabecalho(const std::string& nome) const {
    const auto it = cabecalhos.find(emMinusculas(nome));
    return it == cabecalhos.end() ? std::string() : it->second;
}

// The handles and the header list belong to Impl and are freed by ~ClienteHttp. erro is the buffer
// libcurl writes its detail into.
struct ClienteHttp::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* cabecalhos = nullptr;
    char erro[CURL_ERROR_SIZE] = {};
    std::function<void()> aguardando;
    std::function<bool()> interromper;

    // Runs the request prepared on `easy`, keeping the windows alive; a
    // request that may be abandoned stops when asked to.
    RespostaHttp executa(Coleta& c, bool abandonavel);
};

ClienteHttp::ClienteHttp() : d_(std::make_unique<Impl>()) {
    iniciaCurl();
    d_->easy = curl_easy_init();
    d_->multi = curl_multi_init();
    if (!d_->easy || !d_->multi) throw erro("Não foi possível preparar a conexão HTTP.");
    // Every request of the run carries the same type and accepted types; no
    // "Expect: 100-continue" wait before a POST.
    for (const char* h : {"Content-Type: application/x-www-form-urlencoded", "Accept: text/html, */*", "Expect:"})
        d_->cabecalhos = curl_slist_append(d_->cabecalhos, h);
    CURL* e = d_->easy;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, d_->cabecalhos);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "SISTEMA_ZIM");
    // Redirects are not followed, so a 3xx comes back to the caller as the answer.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // cookies in memory, for this run only
    // NOSIGNAL keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, d_->erro);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, aoReceberCabecalho);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, aoReceberCorpo);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, aoEnviarCorpo);
    curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, aoVoltarNoCorpo);
    // Default timings and a direct connection are in place before the first request.
    defineTempos({});
    conexaoDireta();
}

ClienteHttp::~ClienteHttp() {
    // The easy handle was removed from the multi handle at the end of each executa, so the two can
    // be freed independently.
    if (d_->multi) curl_multi_cleanup(d_->multi);
    if (d_->easy) curl_easy_cleanup(d_->easy);
    curl_slist_free_all(d_->cabecalhos);
}

void ClienteHttp::defineTempos(const TemposHttp& t) {
    // Times are whole seconds. A transfer that stays below bytesPorSegundo for periodoLento
    // seconds is aborted as a timeout.
    curl_easy_setopt(d_->easy, CURLOPT_CONNECTTIMEOUT, long(t.conexao.count()));
    curl_easy_setopt(d_->easy, CURLOPT_LOW_SPEED_LIMIT, t.bytesPorSegundo);
    curl_easy_setopt(d_->easy, CURLOPT_LOW_SPEED_TIME, long(t.periodoLento.count()));
}

void ClienteHttp::conexaoDireta() {
    CURL* e = d_->easy;
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // "" overrides http_proxy and its kin
    curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, nullptr);
    curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, nullptr);
    curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_NONE);
}

void ClienteHttp::defineProxy(const std::string& servidor, int porta) {
    // Starts from a direct setup, so a user and password from an earlier proxy are cleared.
    // autenticaProxy has to be called after this, not before.
    conexaoDireta();
    CURL* e = d_->easy;
    curl_easy_setopt(e, CURLOPT_PROXY, servidor.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYPORT, long(porta));
    curl_easy_setopt(e, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");  // no_proxy of the environment does not apply either
}

void ClienteHttp::autenticaProxy(const std::string& usuario, const std::string& senha) {
    CURL* e = d_->easy;
    // Basic authentication only; libcurl copies string options, so the arguments need not outlive
    // the call.
    curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, usuario.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, senha.c_str());
}

void ClienteHttp::defineEspera(std::function<void()> aguardando, std::function<bool()> interromper) {
    d_->aguardando = std::move(aguardando);
    d_->interromper = std::move(interromper);
}

RespostaHttp ClienteHttp::Impl::executa(Coleta& c, bool abandonavel) {
    // Cleared so a detail left by a previous request is not reported for this one.
    erro[0] = '\0';
    // Set anew on every request, since the Coleta lives on the caller's stack.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &c);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &c);
    curl_multi_add_handle(multi, easy);
    int correndo = 1;
    bool abandonada = false;
    while (correndo) {
        // perform advances the transfer without blocking, and poll then waits at most 50 ms for
        // socket activity, so aguardando runs roughly every 50 ms while data is slow.
        curl_multi_perform(multi, &correndo);
        if (!correndo) break;
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        if (aguardando) aguardando();
        // Only a request marked abandonable stops here with the transfer unfinished; removing the
        // handle below ends it.
        if (abandonavel && interromper && interromper()) {
            abandonada = true;
            break;
        }
    }
    CURLcode resultado = CURLE_OK;
    int restantes = 0;
    // The DONE message carries the transfer's result. An abandoned transfer has none, so resultado
    // stays CURLE_OK.
    while (CURLMsg* m = curl_multi_info_read(multi, &restantes))
        if (m->msg == CURLMSG_DONE) resultado = m->data.result;
    curl_multi_remove_handle(multi, easy);

    RespostaHttp r = std::move(c.resposta);
    long status = 0;
    if (abandonada) {
        // Cancellation discards whatever arrived; status and falha are both 0.
        return RespostaHttp{0, 0, "Requisição cancelada pelo usuário.", {}, {}};
    } else if (resultado == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
    } else if (curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &status) == CURLE_OK && status >= 300) {
        // The proxy refused to open the tunnel to an https server: its own
        // status (407 asks for the user and password).
        r.status = status;
        r.motivo = motivoDaFalha(resultado, erro);
    } else {
        // Status 0 with falha holding the CURLcode marks a transfer with no usable answer. A
        // callback's own reason comes first, because an aborting callback only yields libcurl's
        // generic write error.
        r.status = 0;
        r.falha = long(resultado);
        if (c.excedeu)
            r.motivo = "A resposta do servidor passou do tamanho esperado.";
        else if (c.falhaAoGravar)
            r.motivo = std::string("Não foi possível gravar a resposta: ") + std::strerror(errno) + ".";
        else
            r.motivo = motivoDaFalha(resultado, erro);
        // A partial body is never returned with a failure.
        r.corpo.clear();
    }
    return r;
}

// limite caps the body kept in memory, as aoReceberCorpo enforces.
RespostaHttp ClienteHttp::get(const std::string& url, size_t limite) {
    curl_easy_setopt(d_->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(d_->easy, CURLOPT_HTTPGET, 1L);
    Coleta c;
    c.limite = limite;
    return d_->executa(c, true);
}

RespostaHttp ClienteHttp::getParaArquivo(const std::string& url, const std::string& caminho) {
    // The file is created, or truncated, before the request, so it exists even when the request
    // fails.
    std::unique_ptr<FILE, int (*)(FILE*)> arquivo(std::fopen(caminho.c_str(), "wb"), std::fclose);
    if (!arquivo) return RespostaHttp{0, 0, "Não foi possível criar \"" + caminho + "\": " + std::strerror(errno), {}, {}};
    curl_easy_setopt(d_->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(d_->easy, CURLOPT_HTTPGET, 1L);
    Coleta c;
    c.destino = arquivo.get();
    RespostaHttp r = d_->executa(c, true);
    // A flush failure replaces the answer only when respondida accepts it; otherwise the
    // transfer's own error is kept.
    if (std::fflush(arquivo.get()) != 0 && r.respondida())
        r = RespostaHttp{0, 0, "Não foi possível gravar \"" + caminho + "\": " + std::strerror(errno), {}, {}};
    return r;
}

RespostaHttp ClienteHttp::postArquivo(const std::string& url, const std::string& caminho, size_t limite) {
    std::error_code ec;
    // The size is read first so libcurl announces the body length and reads exactly that many
    // bytes through aoEnviarCorpo.
    const auto tamanho = std::filesystem::file_size(caminho, ec);
    std::unique_ptr<FILE, int (*)(FILE*)> arquivo(std::fopen(caminho.c_str(), "rb"), std::fclose);
    if (ec || !arquivo)
        return RespostaHttp{0, 0, "Não foi possível ler \"" + caminho + "\": " + std::strerror(errno), {}, {}};
    CURL* e = d_->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // A null POSTFIELDS makes libcurl take the body from the read callback rather than from a
    // buffer.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(tamanho));
    // The seek target is the same file, so a resend after a dropped connection can rewind it.
    curl_easy_setopt(e, CURLOPT_READDATA, arquivo.get());
    curl_easy_setopt(e, CURLOPT_SEEKDATA, arquivo.get());
    Coleta c;
    c.limite = limite;
    // Once the file is on its way the server may keep it: the answer is
    // awaited, never abandoned, so a protocol is not lost.
    return d_->executa(c, false);
}

std::string ClienteHttp::resolve(const std::string& base, const std::string& referencia) {
    CURLU* u = curl_url();
    std::string resultado = referencia;
    char* texto = nullptr;
    if (u && curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, referencia.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &texto, 0) == CURLUE_OK)
        resultado = texto;
    curl_free(texto);
    curl_url_cleanup(u);
    return resultado;
}

// Percent-encodes every byte except ASCII letters, digits and -._~, using no member state.
// iniciaCurl runs first because this may be called before any ClienteHttp exists. If libcurl
// returns null, the result is "".
std::string ClienteHttp::codificaNaUrl(const std::string& valor) {
    iniciaCurl();
    char* codificado = curl_easy_escape(nullptr, valor.data(), int(valor.size()));
    std::string s = codificado ? codificado : "";
    curl_free(codificado);
    return s;
}

}  // namespace zim
