/*
 * Turns the command-line arguments into OpcoesServidor. LeOpcoes walks the arguments left to right
 * and sets the three flag options itself. Every other option is looked up in a table of setters,
 * each of which takes the following argument as its value. The setters check their values through
 * inteiro, status, segundos and lista, which throw UsoIncorreto on a value they do not take; an
 * unknown option or one without its value throws too. A repeated option overwrites what the
 * earlier one set.
 */
#include "options.h"

#include <charconv>
#include <functional>
#include <map>

namespace zim {

// The defaults named in this text repeat those set in OpcoesServidor and are not derived from
// them.
const char* const kUsoServidor =
    "Uso: declaration-server [opções]\n"
    "\n"
    "  --endereco ENDEREÇO         endereço em que escuta (padrão 127.0.0.1)\n"
    "  --porta N                   porta (padrão 8080; 0 escolhe uma livre)\n"
    "  --pasta PASTA               pasta das declarações recebidas (padrão ./declaracoes-recebidas)\n"
    "  --versoes V1,V2             versões do programa aceitas (padrão 01.60)\n"
    "  --versoes-com-aviso V1,V2   versões aceitas com aviso (status 291)\n"
    "  --tabelas T1,T2             versões da tabela de serviços aceitas\n"
    "                              (padrão: a das tabelas de referência do programa)\n"
    "  --redireciona               o anúncio em / redireciona (302) para /anuncio\n"
    "  --pagina-inicial ARQUIVO    página inicial servida em /zim.html\n"
    "  --tamanho-maximo BYTES      tamanho máximo de um arquivo descompactado (padrão 1 GiB)\n"
    "\n"
    "Ensaio de falhas:\n"
    "  --falha-envio STATUS        todo envio responde STATUS\n"
    "  --falha-envio-texto         todo envio responde 200 com um texto de erro\n"
    "  --falha-pagina STATUS       a página inicial responde STATUS\n"
    "  --atraso-envio SEGUNDOS     espera antes de responder a um envio\n"
    "\n"
    "  --help                      esta ajuda\n";

namespace {

// Parses the whole value as a decimal integer within [minimo, maximo]. A leading blank, a stray
// character, overflow or a number outside the range all throw. For example, "80x" stops at 'x', so
// fim falls short of the end, and "-1" for --porta is under its minimum of 0.
long long inteiro(const std::string& opcao, const std::string& valor, long long minimo, long long maximo) {
    long long n = 0;
    const auto [fim, erro] = std::from_chars(valor.data(), valor.data() + valor.size(), n);
    if (erro != std::errc() || fim != valor.data() + valor.size() || n < minimo || n > maximo)
        throw UsoIncorreto("valor inválido para " + opcao + ": " + valor);
    return n;
}

// HTTP statuses are taken only from 100 to 599, so "99" or "600" is a usage error.
int status(const std::string& opcao, const std::string& valor) { return int(inteiro(opcao, valor, 100, 599)); }

// Takes any form from_chars reads for a double, such as "0.5" or "2e1". The !(s >= 0) test refuses
// negatives and also NaN, which fails every comparison.
double segundos(const std::string& opcao, const std::string& valor) {
    double s = 0;
    const auto [fim, erro] = std::from_chars(valor.data(), valor.data() + valor.size(), s);
    if (erro != std::errc() || fim != valor.data() + valor.size() || !(s >= 0))
        throw UsoIncorreto("valor inválido para " + opcao + ": " + valor);
    return s;
}

// Trims spaces only, not tabs, from both ends. An all-space item becomes empty, which lista then
// refuses.
std::string semBrancos(const std::string& s) {
    const auto ini = s.find_first_not_of(' ');
    if (ini == std::string::npos) return {};
    return s.substr(ini, s.find_last_not_of(' ') - ini + 1);
}

// "a, b,c" as {"a", "b", "c"}; an empty item is refused, as it is always a slip.
std::vector<std::string> lista(const std::string& opcao, const std::string& valor) {
    // Each pass takes the text up to the next comma, or the rest when there is none. For "a, b,c"
    // the commas at 1 and 4 give "a", then " b" trimmed to "b", then "c". A trailing comma, as in
    // "a,", leaves an empty last item and throws.
    std::vector<std::string> itens;
    size_t ini = 0;
    while (true) {
        const size_t virgula = valor.find(',', ini);
        // When no comma is left, virgula is npos and virgula - ini wraps to a huge count, which
        // substr clamps to the rest of the string.
        itens.push_back(semBrancos(valor.substr(ini, virgula - ini)));
        if (itens.back().empty()) throw UsoIncorreto("valor inválido para " + opcao + ": \"" + valor + "\"");
        if (virgula == std::string::npos) return itens;
        ini = virgula + 1;
    }
}

using Atribui = std::function<void(OpcoesServidor&, const std::string& opcao, const std::string& valor)>;

// A function-local static, so it is built once, on the first lookup, and its initialization is
// thread-safe. Each setter also receives the option's name for its error message. --tamanho-maximo
// is bounded by INT64_MAX because inteiro parses into a signed type.
const std::map<std::string, Atribui>& comValor() {
    static const std::map<std::string, Atribui> m = {
        {"--endereco", [](auto& o, auto&, auto& v) { o.endereco = v; }},
        {"--porta", [](auto& o, auto& n, auto& v) { o.porta = int(inteiro(n, v, 0, 65535)); }},
        {"--pasta", [](auto& o, auto&, auto& v) { o.pasta = v; }},
        {"--versoes", [](auto& o, auto& n, auto& v) { o.versoes = lista(n, v); }},
        {"--versoes-com-aviso", [](auto& o, auto& n, auto& v) { o.versoesComAviso = lista(n, v); }},
        {"--tabelas", [](auto& o, auto& n, auto& v) { o.tabelas = lista(n, v); }},
        {"--pagina-inicial", [](auto& o, auto&, auto& v) { o.paginaInicial = v; }},
        {"--tamanho-maximo", [](auto& o, auto& n, auto& v) { o.tamanhoMaximo = inteiro(n, v, 1, INT64_MAX); }},
        {"--falha-envio", [](auto& o, auto& n, auto& v) { o.falhaEnvio = status(n, v); }},
        {"--falha-pagina", [](auto& o, auto& n, auto& v) { o.falhaPagina = status(n, v); }},
        {"--atraso-envio", [](auto& o, auto& n, auto& v) { o.atrasoEnvio = segundos(n, v); }},
    };
    return m;
}

}  // namespace

OpcoesServidor LeOpcoes(const std::vector<std::string>& args) {
    OpcoesServidor o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Flags are matched before the table, and "-h" is the only short form.
        if (a == "--help" || a == "-h") {
            o.ajuda = true;
        } else if (a == "--redireciona") {
            o.redireciona = true;
        } else if (a == "--falha-envio-texto") {
            o.falhaEnvioTexto = true;
        } else if (const auto it = comValor().find(a); it != comValor().end()) {
            // An option from the table given as the last argument has no value, e.g. "--porta"
            // alone.
            if (i + 1 >= args.size()) throw UsoIncorreto("falta o valor da opção " + a);
            // ++i consumes the value so the loop does not read it as an option. A value that
            // begins with "--" is still taken as the value.
            it->second(o, a, args[++i]);
        } else {
            throw UsoIncorreto("opção desconhecida: " + a);
        }
    }
    return o;
}

}  // namespace zim
