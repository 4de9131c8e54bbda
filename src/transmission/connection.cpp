/*
 * Reads and writes the connection settings in the ini file and finds the system's proxy. The
 * server address is trimmed and always gets a trailing slash. Proxy server and port are read only
 * when the type is exactly cnProxy. DetectaProxyDoSistema first parses the http_proxy variables
 * through DetectaProxy, which strips scheme, path and credentials before splitting host and port.
 * It asks GNOME's gsettings only when the environment gave no server.
 */
#include "transmission/connection.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/settings.h"

namespace zim {

namespace {

// Trims spaces, tabs, CR and LF at both ends. An all-blank input gives an empty string.
std::string aparado(const std::string& s) {
    const auto inicio = s.find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos) return {};
    const auto fim = s.find_last_not_of(" \t\r\n");
    return s.substr(inicio, fim - inicio + 1);
}

}  // namespace

std::string LeEnderecoServidor(const IniFile& ini) {
    std::string endereco = aparado(ini.read("Servidor", "Endereco"));
    // After this fallback the string is never empty, so back() always has a character.
    if (endereco.empty()) endereco = EnderecoServidorPadrao;
    if (endereco.back() != '/') endereco += '/';
    return endereco;
}

ConfiguracaoConexao LeConfiguracaoConexao(const IniFile& ini) {
    ConfiguracaoConexao c;
    // Any value other than exactly cnProxy means direct. Server and port then stay empty even when
    // the file holds them.
    c.proxy = ini.read("Proxy", "TipoConexao") == "cnProxy";
    if (c.proxy) {
        c.servidorProxy = ini.read("Proxy", "ServidorProxy");
        c.porta = ini.read("Proxy", "Porta");
    }
    return c;
}

void GravaConfiguracaoConexao(IniFile& ini, const ConfiguracaoConexao& c) {
    ini.write("Proxy", "TipoConexao", c.proxy ? "cnProxy" : "cnDireta");
    ini.write("Proxy", "ServidorProxy", c.proxy ? c.servidorProxy : "");
    ini.write("Proxy", "Porta", c.proxy ? c.porta : "");
}

PortaProxy ValidaPortaProxy(const std::string& texto) {
    const std::string t = aparado(texto);
    if (t.empty()) return {0, "Porta de acesso ao servidor proxy deve ser preenchida!"};
    // The five-digit cap keeps stoi within int range, and the digit test rejects signs and inner
    // spaces. Examples: "08080" gives 8080, "65536" fails the range test, and "-1" fails the digit
    // test.
    const bool digitos = t.size() <= 5 && t.find_first_not_of("0123456789") == std::string::npos;
    const int numero = digitos ? std::stoi(t) : 0;
    if (!digitos || numero < 1 || numero > 65535)
        return {0, "A porta do servidor proxy deve ser um número inteiro de 1 a 65535: \"" + t + "\"."};
    return {numero, {}};
}

ProxyDetectado DetectaProxy(const std::function<std::string(const char*)>& variavel) {
    std::string valor = aparado(variavel("http_proxy"));
    if (valor.empty()) valor = aparado(variavel("HTTP_PROXY"));
    if (const auto esquema = valor.find("://"); esquema != std::string::npos) valor.erase(0, esquema + 3);
    if (const auto barra = valor.find('/'); barra != std::string::npos) valor.erase(barra);
    if (const auto arroba = valor.rfind('@'); arroba != std::string::npos) valor.erase(0, arroba + 1);
    ProxyDetectado p;
    const auto doisPontos = valor.rfind(':');
    // "[::1]:3128": the port follows the bracket, not any colon of the address.
    if (doisPontos != std::string::npos && valor.find(']', doisPontos) == std::string::npos) {
        p.servidor = valor.substr(0, doisPontos);
        p.porta = valor.substr(doisPontos + 1);
    } else {
        // Without a colon, or with the last colon inside brackets, the whole value is the server
        // and the port stays empty.
        p.servidor = valor;
    }
    return p;
}

namespace {

// The answer of `gsettings get` for one fixed key, without quotes; "" when
// the command is missing or fails. Nothing typed by anyone reaches the
// command line.
std::string gsettings(const char* esquema, const char* chave) {
    // Stderr is discarded, so a missing gsettings only yields empty output.
    const std::string comando = std::string("gsettings get ") + esquema + " " + chave + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> saida(popen(comando.c_str(), "r"), pclose);
    if (!saida) return {};
    char buffer[512];
    std::string texto;
    while (fgets(buffer, sizeof buffer, saida.get())) texto += buffer;
    texto = aparado(texto);
    // gsettings prints strings in single quotes, which are removed here. Numbers such as the port
    // come back unquoted.
    if (texto.size() >= 2 && texto.front() == '\'' && texto.back() == '\'') texto = texto.substr(1, texto.size() - 2);
    return texto;
}

// The desktop's manual proxy (GNOME and the desktops that share its settings).
ProxyDetectado proxyDaAreaDeTrabalho() {
    if (gsettings("org.gnome.system.proxy", "mode") != "manual") return {};
    ProxyDetectado p{gsettings("org.gnome.system.proxy.http", "host"),
                     gsettings("org.gnome.system.proxy.http", "port")};
    // A port of 0 is reported as no port.
    if (p.porta == "0") p.porta.clear();
    return p;
}

}  // namespace

ProxyDetectado DetectaProxyDoSistema() {
    ProxyDetectado p = DetectaProxy([](const char* nome) {
        const char* v = std::getenv(nome);
        return std::string(v ? v : "");
    });
    // The desktop is asked only when the environment gave no server; its answer replaces the whole
    // result, port included.
    if (p.servidor.empty()) p = proxyDaAreaDeTrabalho();
    return p;
}

}  // namespace zim
