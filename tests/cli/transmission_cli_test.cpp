// zim-cli transmitir and protocolo through the real binary, against the
// reference server and tinyproxy on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/background_process.h"
#include "support/fixture.h"
#include "support/run_program.h"
#include "support/synthetic_month.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

class TransmissionCli : public ::testing::Test {
protected:
    // Each test fills 04/2006 with a synthetic month and generates its declaration file into
    // pasta. The ASSERT keeps the tests from running without that file.
    void SetUp() override {
        ASSERT_TRUE(w.updateReference());
        test::GeraMesSintetico(w.dtm->DBZIM, {.notas = 30, .ingressos = 4, .documentos = 4});
        fs::create_directory(pasta);
        const auto r = cli({"gerar", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "04/2006", "--pasta",
                            pasta.string(), "--responsavel-nome", "MARIA", "--responsavel-cpf", "11144477735",
                            "--responsavel-rg", "12345", "--responsavel-qualificacao", "SÓCIA"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // ZIM_DIR and LC_ALL are always overwritten, while any other variable the caller passes, such
    // as ZIM_PROXY_SENHA, is kept. The locale is fixed to pt_BR.UTF-8.
    test::ProgramRun cli(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        env["ZIM_DIR"] = w.dir.str() + "/";
        env["LC_ALL"] = "pt_BR.UTF-8";
        return test::runProgram(ZIM_CLI, args, env);
    }
    // Returns the declaration's IN_TRANS_DS: "N" until a send is accepted, "S" afterwards.
    std::string transmitido() {
        return w.dtm->DBZIM
            .scalar("SELECT IN_TRANS_DS FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = '11222333000181'")
            .asString();
    }

    test::ZimWorld w;
    fs::path pasta = w.dir.path() / "saida";
    // The name is built from CNPJ, CCM and month as MMYYYY; it has to match the file that gerar
    // wrote in SetUp.
    const std::string arquivo = (pasta / "11222333000181_12345679_042006.zim").string();
};

TEST_F(TransmissionCli, SendsThroughAProxyWithThePasswordFromTheEnvironment) {
    test::ServidorDeclaracoes servidor;
    test::ProxyComSenha proxy("ana", "segredo");
    const std::vector<std::string> args = {"transmitir", arquivo, "--servidor", servidor.url(), "--proxy",
                                           "127.0.0.1:" + std::to_string(proxy.porta()), "--proxy-usuario", "ana"};
    // With the wrong password, the failure is reported on stdout and the declaration stays unsent.
    auto r = cli(args, {{"ZIM_PROXY_SENHA", "errada"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Erro: Tentativa de conexão cancelada."), std::string::npos) << r.out;
    EXPECT_EQ(transmitido(), "N");

    r = cli(args, {{"ZIM_PROXY_SENHA", "segredo"}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Protocolo salvo em \"" + arquivo + "_protocolo\"."), std::string::npos) << r.out;
    // The password never appears in either stdout or stderr.
    EXPECT_EQ(r.out.find("segredo"), std::string::npos);
    EXPECT_EQ(r.err.find("segredo"), std::string::npos);
    EXPECT_EQ(transmitido(), "S");

    // Sent already: left out without --sim, sent again with it.
    r = cli({"transmitir", arquivo, "--servidor", servidor.url()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Já houve a transmissão de uma declaração para este declarante e incidência."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Não será transmitido: " + arquivo), std::string::npos);
    r = cli({"transmitir", arquivo, "--servidor", servidor.url(), "--sim"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;

    const std::string pdf = (w.dir.path() / "protocolos.pdf").string();
    r = cli({"protocolo", arquivo + "_protocolo", "--pdf", pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 checks only the prefix, so the PDF must begin with "%PDF".
    EXPECT_EQ(test::readAll(pdf).rfind("%PDF", 0), 0u);
    r = cli({"protocolo", arquivo + "_protocolo"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The printout starts with the file name in brackets. Each line of the file must then appear,
    // with a trailing "\r" removed before the search.
    EXPECT_EQ(r.out.rfind("[" + fs::path(arquivo).filename().string() + "_protocolo]\n", 0), 0u) << r.out;
    std::istringstream protocolo(test::readAll(arquivo + "_protocolo"));
    for (std::string linha; std::getline(protocolo, linha);) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        EXPECT_NE(r.out.find(linha + "\n"), std::string::npos) << linha;
    }
}

TEST_F(TransmissionCli, MistypedOptionsAreUsageErrors) {
    // Usage errors covered: no file; a proxy without a port; port 99999; a --senha option; --proxy
    // together with --sem-proxy; protocolo without a file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"transmitir"}, {"transmitir", arquivo, "--proxy", "semporta"},
          {"transmitir", arquivo, "--proxy", "host:99999"}, {"transmitir", arquivo, "--senha", "x"},
          {"transmitir", arquivo, "--proxy", "h:1", "--sem-proxy"},
          {"protocolo"}}) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << args.back() << r.err;
    }
    // A protocol file that does not exist is a refusal (1), not a usage error.
    EXPECT_EQ(cli({"protocolo", arquivo + "_nao_existe"}).status, 1);
}

}  // namespace
}  // namespace zim
