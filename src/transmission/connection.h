#pragma once
// How this computer reaches the declaration server: the server's address,
// and a direct connection or one through a proxy, kept in the settings file.
#include <functional>
#include <optional>
#include <string>

namespace zim {

class IniFile;

// The server announcements go to when the settings name none.
inline constexpr const char* EnderecoServidorPadrao = "http://declaracao.aguaroxa.zr.gov.br/";

// Section "Servidor", key "Endereco": the root address of the declaration
// server, always ending in "/".
std::string LeEnderecoServidor(const IniFile& ini);

// Section "Proxy": "TipoConexao" ("cnDireta" or "cnProxy"; anything else is
// direct), "ServidorProxy" and "Porta" as the user typed them.
struct ConfiguracaoConexao {
    bool proxy = false;
    std::string servidorProxy;
    std::string porta;
};
ConfiguracaoConexao LeConfiguracaoConexao(const IniFile& ini);
// A direct connection empties the two proxy keys.
void GravaConfiguracaoConexao(IniFile& ini, const ConfiguracaoConexao& c);

// The proxy port as a number, or the message that says what is wrong with
// the text typed: blank, not a whole number, or outside 1 to 65535.
struct PortaProxy {
    int numero = 0;
    std::string erro;  // empty when the port is valid
};
PortaProxy ValidaPortaProxy(const std::string& texto);

// The system's proxy, from the environment variables the desktop and the
// command line share: http_proxy, then HTTP_PROXY, in the forms
// "http://host:port/" and "host:port". Credentials in the address are left
// out (they are asked for when the proxy wants them).
struct ProxyDetectado {
    std::string servidor;
    std::string porta;
};
// `variavel` reads one environment variable ("" when unset); tests give
// their own.
ProxyDetectado DetectaProxy(const std::function<std::string(const char*)>& variavel);
ProxyDetectado DetectaProxyDoSistema();

inline constexpr const char* MensagemProxyNaoDetectado =
    "Não foi possível detectar automaticamente as configurações do proxy. Contate seu administrador de rede para "
    "efetuar a configuração correta.";

}  // namespace zim
