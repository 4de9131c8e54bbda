// The connection settings as the settings file keeps them, the proxy read
// from the environment, the port typed, and the server's texts as shown.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/settings.h"
#include "base/errors.h"
#include "support/fixture.h"
#include "transmission/compression.h"
#include "transmission/connection.h"
#include "transmission/transmission.h"

namespace zim {
namespace {

TEST(TransmissionSettings, TheProxySectionKeepsWhatTheWindowShows) {
    test::TempDir dir;
    const std::string arquivo = (dir.path() / "zim.INI").string();
    {
        IniFile ini(arquivo);
        EXPECT_FALSE(LeConfiguracaoConexao(ini).proxy);  // nothing written: direct
        GravaConfiguracaoConexao(ini, {true, "proxy.escritorio", "3128"});
        ini.save();
    }
    {
        IniFile ini(arquivo);
        const ConfiguracaoConexao c = LeConfiguracaoConexao(ini);
        EXPECT_TRUE(c.proxy);
        EXPECT_EQ(c.servidorProxy, "proxy.escritorio");
        EXPECT_EQ(c.porta, "3128");
        // A direct connection empties the proxy's keys.
        GravaConfiguracaoConexao(ini, {false, "proxy.escritorio", "3128"});
        EXPECT_EQ(ini.read("Proxy", "TipoConexao"), "cnDireta");
        EXPECT_EQ(ini.read("Proxy", "ServidorProxy"), "");
        EXPECT_EQ(ini.read("Proxy", "Porta"), "");
        ini.write("Proxy", "TipoConexao", "cnQualquer");
        EXPECT_FALSE(LeConfiguracaoConexao(ini).proxy);
    }
    IniFile ini(arquivo);
    EXPECT_EQ(LeEnderecoServidor(ini), EnderecoServidorPadrao);
    ini.write("Servidor", "Endereco", " https://declara.exemplo:8443/zim ");
    EXPECT_EQ(LeEnderecoServidor(ini), "https://declara.exemplo:8443/zim/");
}

TEST(TransmissionSettings, TheProxyPortMustBeAWholeNumberOfAPort) {
    EXPECT_EQ(ValidaPortaProxy("3128").numero, 3128);
    EXPECT_EQ(ValidaPortaProxy(" 8080 ").numero, 8080);
    EXPECT_EQ(ValidaPortaProxy("").erro, "Porta de acesso ao servidor proxy deve ser preenchida!");
    for (const char* ruim : {"0", "65536", "99999999999", "80a", "-1", "3.5"})
        EXPECT_NE(ValidaPortaProxy(ruim).erro.find("número inteiro de 1 a 65535"), std::string::npos) << ruim;
    EXPECT_EQ(ValidaConexao({true, "  ", "3128"})->mensagem, "Endereço do proxy deve ser preenchido!");
    EXPECT_EQ(ValidaConexao({true, "proxy", "x"})->campo, ErroConexao::Porta);
    EXPECT_FALSE(ValidaConexao({false, "", "x"}));
}

TEST(TransmissionSettings, TheProxyIsReadFromTheEnvironment) {
    struct Caso {
        std::map<std::string, std::string> ambiente;
        std::string servidor, porta;
    };
    const Caso casos[] = {
        {{{"http_proxy", "http://proxy.local:3128/"}}, "proxy.local", "3128"},
        {{{"HTTP_PROXY", "10.0.0.1:8080"}}, "10.0.0.1", "8080"},
        {{{"http_proxy", "http://ana:segredo@proxy.local:3128"}}, "proxy.local", "3128"},
        {{{"http_proxy", "proxy.local:3128"}, {"HTTP_PROXY", "outro:1"}}, "proxy.local", "3128"},
        {{{"http_proxy", "http://[::1]:3128/"}}, "[::1]", "3128"},
        {{{"http_proxy", "proxy.local"}}, "proxy.local", ""},
        {{}, "", ""},
    };
    for (const Caso& c : casos) {
        const ProxyDetectado p = DetectaProxy([&](const char* nome) {
            const auto it = c.ambiente.find(nome);
            return it == c.ambiente.end() ? std::string() : it->second;
        });
        EXPECT_EQ(p.servidor, c.servidor);
        EXPECT_EQ(p.porta, c.porta);
    }
}

TEST(TransmissionTexts, TheServersTextsAreShownAsPlainText) {
    EXPECT_EQ(TextoDoServidor(std::string("Recebido\0lixo", 13)), "Recebido");
    EXPECT_EQ(TextoDoServidor("Declara\xE7\xE3o"), "Declaração");  // Windows-1252
    EXPECT_EQ(TextoDoServidor("Declaração"), "Declaração");
    EXPECT_EQ(TextoDoServidor("a\x1b[2Jb\x7f\xC2\x9B" "c\r\nd\te"), "a[2Jbc\r\nd\te");
    EXPECT_EQ(TextoDoServidor("<b>negrito</b>"), "<b>negrito</b>");
}

// The copy that travels is the zlib stream compress2 makes of the file, for
// a file larger than one piece of the streaming, and for an empty one.
TEST(TransmissionCompression, TheCopyIsTheZlibStreamOfTheFile) {
    test::TempDir dir;
    for (const size_t tamanho : {size_t(0), size_t(700 * 1024 + 13)}) {
        std::string bytes;
        for (size_t i = 0; i < tamanho; ++i) bytes += char("0001ABC 123\r\n"[i % 13] + (i / 4096) % 3);
        const auto origem = dir.path() / "decl.zim";
        std::ofstream(origem, std::ios::binary) << bytes;
        const auto destino = dir.path() / "decl_zim.Z";
        CompactaArquivo(origem.string(), destino.string());

        uLongf tamanhoEsperado = compressBound(uLong(bytes.size()));
        std::string esperado(tamanhoEsperado, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(esperado.data()), &tamanhoEsperado,
                            reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()), Z_DEFAULT_COMPRESSION),
                  Z_OK);
        esperado.resize(tamanhoEsperado);
        EXPECT_EQ(test::readAll(destino), esperado) << tamanho;
    }
    const auto destino = dir.path() / "nada_zim.Z";
    EXPECT_THROW(CompactaArquivo((dir.path() / "nao-existe.zim").string(), destino.string()), erro);
    EXPECT_FALSE(std::filesystem::exists(destino));
}

}  // namespace
}  // namespace zim
