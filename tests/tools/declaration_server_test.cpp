// declaration-server, the real binary on a free loopback port, talked to
// over HTTP as the program's transmission talks to it: the announcement's
// verdicts, the redirect, the files accepted (kept, with their protocol;
// a large one too) and refused, the person responsible changed within a
// month across a restart, the home page, the rehearsal failures, the stop
// and the command line.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "declaration/declaration_file.h"
#include "declaration/digest.h"
#include "store/dtm.h"
#include "support/declaration_rows.h"
#include "support/fixture.h"
#include "support/background_process.h"
#include "support/run_program.h"
#include "support/synthetic_month.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The server started with `args` and "--porta 0"; its port read from the one
// line it prints. Stopped with SIGTERM when the test is done with it.
class Servidor {
public:
    explicit Servidor(std::vector<std::string> args) {
        args.insert(args.begin(), {"--porta", "0"});
        processo_ = std::make_unique<test::ProcessoEmSegundoPlano>(ZIM_DECLARATION_SERVER, args);
        const std::string linha = processo_->linha();
        std::smatch m;
        if (std::regex_match(linha, m, std::regex("Servidor de declarações em http://127\\.0\\.0\\.1:(\\d+)/")))
            porta = std::stoi(m[1]);
    }

    // Sends SIGTERM and waits for the end: the exit status, or -1 when it
    // did not end normally or was still running after half a minute.
    int para() { return processo_->termina(); }

    httplib::Client cliente() const { return httplib::Client("127.0.0.1", porta); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(porta); }

    int porta = -1;

private:
    std::unique_ptr<test::ProcessoEmSegundoPlano> processo_;
};

std::string compacta(const std::string& bytes) {
    uLongf tamanho = compressBound(bytes.size());
    std::string z(tamanho, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &tamanho, reinterpret_cast<const Bytef*>(bytes.data()),
              bytes.size(), Z_DEFAULT_COMPRESSION);
    z.resize(tamanho);
    return z;
}

httplib::Result anuncia(const Servidor& s, const std::string& versao, const std::string& mes,
                        const std::string& tabela) {
    return s.cliente().Get("/", {{"CD_VERSAO", versao}, {"DT_MES", mes}, {"CD_SERV", tabela}},
                           {{"User-Agent", "SISTEMA_ZIM"}});
}

// "ZIMSESSAO=..." of the answer's Set-Cookie, to send back; empty without one.
std::string sessaoDe(const httplib::Result& r) {
    const std::string c = r ? r->get_header_value("Set-Cookie") : "";
    return c.substr(0, c.find(';'));
}

httplib::Result envia(const Servidor& s, const std::string& corpo, const std::string& sessao) {
    httplib::Headers h;
    if (!sessao.empty()) h.emplace("Cookie", sessao);
    return s.cliente().Post("/declaracao", h, corpo, "application/x-www-form-urlencoded");
}

int statusDe(const httplib::Result& r) { return r ? r->status : -1; }

bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

TEST(DeclarationServer, TheAnnouncementJudgesTheMonthThenTheVersionThenTheTable) {
    Servidor s({"--versoes", "01.60,01.50", "--versoes-com-aviso", "01.50", "--tabelas", "2006A, 06A"});
    ASSERT_GT(s.porta, 0);
    struct Caso {
        std::string versao, mes, tabela;
        int status;
        std::string texto;
    } casos[] = {
        {"01.60", "01/03/2006", "2006A", 200, ""},
        {"01.60", "01/03/2006", "06A  ", 200, ""},  // blanks around a version do not count
        {"01.50", "01/03/2006", "2006A", 291, "deixará de ser"},
        {"01.40", "01/03/2006", "2006A", 292, "A versão 01.40 do Sistema ZIM não é mais aceita"},
        {"01.40", "01/03/2006", "2005A", 292, "01.40"},
        {"01.60", "01/03/2006", "2005A", 293, "\"2005A\" não é mais aceita"},
        {"01.40", "31/02/2006", "2005A", 400, "DT_MES"},
        {"01.60", "", "2006A", 400, "DT_MES"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao + " " + c.mes + " [" + c.tabela + "]");
        const auto r = anuncia(s, c.versao, c.mes, c.tabela);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_TRUE(contem(r->body, c.texto)) << r->body;
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(r->get_header_value("X-ZIMURL"), s.url() + "/declaracao");
        EXPECT_EQ(r->get_header_value("X-ZIMTXTURL"), s.url() + "/zim.html");
        // Only a file that may be sent gets a session to send it in.
        const bool permite = c.status == 200 || c.status == 291;
        EXPECT_TRUE(std::regex_match(r->get_header_value("Set-Cookie"),
                                     std::regex(permite ? "ZIMSESSAO=[0-9a-f]{32}; Path=/" : "")))
            << r->get_header_value("Set-Cookie");
    }
}

TEST(DeclarationServer, AcceptsByDefaultTheTableVersionAFreshInstallationWrites) {
    test::ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    const std::string tabela = VersaoTabelaServicos(w.dtm->DBZIM).substr(0, 5);
    Servidor s({});
    ASSERT_GT(s.porta, 0);
    EXPECT_EQ(statusDe(anuncia(s, "01.60", "01/03/2006", tabela)), 200);
    EXPECT_EQ(statusDe(anuncia(s, "01.60", "01/03/2006", "2006A")), 293);
}

// The answer to a GET of `alvo`, as the server wrote it.
std::string respostaCrua(int porta, const std::string& alvo) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(uint16_t(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string resposta;
    if (connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0) {
        const std::string pedido = "GET " + alvo + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(porta) +
                                   "\r\nConnection: close\r\n\r\n";
        if (write(fd, pedido.data(), pedido.size()) == ssize_t(pedido.size()))
            for (char b[4096]; const ssize_t n = read(fd, b, sizeof b);) {
                if (n < 0) break;
                resposta.append(b, size_t(n));
            }
    }
    close(fd);
    return resposta;
}

// The values reach /anuncio whole: the month with its slashes, the version
// with a notice, the table with a blank inside. Location is read as sent,
// since cpp-httplib's client hands it over decoded.
TEST(DeclarationServer, RedirectsTheAnnouncementWithItsQueryWhenAsked) {
    Servidor s({"--redireciona", "--versoes-com-aviso", "01.50", "--tabelas", "06 A"});
    ASSERT_GT(s.porta, 0);
    const std::string resposta = respostaCrua(s.porta, "/?CD_VERSAO=01.50&DT_MES=01%2F03%2F2006&CD_SERV=06%20A");
    EXPECT_EQ(resposta.rfind("HTTP/1.1 302 ", 0), 0u) << resposta;
    std::smatch destino;
    const std::regex location("\r\nLocation: (http://127\\.0\\.0\\.1:\\d+)(/anuncio\\?\\S+)\r\n");
    ASSERT_TRUE(std::regex_search(resposta, destino, location))
        << resposta;
    EXPECT_EQ(destino[1], s.url());
    const auto seguido = s.cliente().Get(destino[2]);
    ASSERT_TRUE(seguido);
    EXPECT_EQ(seguido->status, 291) << seguido->body;
    EXPECT_FALSE(sessaoDe(seguido).empty());
}

// Real declaration files, written by the program from the example months.
class DeclarationServerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        test::PreencheOsDoisMeses(w.dtm->DBZIM);
        fs::create_directory(geradas);
    }
    // The company's 03/2006 with `cpfResponsavel` as its person responsible.
    std::string empresa(const std::string& cpfResponsavel = "11144477735") {
        w.dtm->DBZIM.run("UPDATE declaracao_servico SET CD_CPF_RESP = ? WHERE CD_CNPJ_CPF_DEC = ?",
                         {cpfResponsavel, test::kEmpresa});
        return gera({test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1)}, false);
    }
    // The person's 05/2006, without CCM, a correcting declaration.
    std::string pessoa() { return gera({test::kPessoa, "0", Date(2006, 5, 1)}, true); }

    std::vector<std::string> guardadas() const {
        std::vector<std::string> nomes;
        for (const auto& n : test::namesIn(pasta.string()))
            if (n != "indice.tsv" && n != ".trava") nomes.push_back(n);
        return nomes;
    }

    test::ZimWorld w;
    fs::path geradas = w.dir.path() / "geradas";
    fs::path pasta = w.dir.path() / "recebidas";

private:
    std::string gera(const ChaveDeclaracao& chave, bool retificacao) {
        const std::string caminho = CaminhoArquivoDeclaracao(geradas.string(), chave, retificacao);
        GravaDeclaracao(w.dtm->DBZIM, chave, caminho);
        return test::readAll(caminho);
    }
};

TEST_F(DeclarationServerFiles, KeepsAValidFileWithItsProtocolAndRefusesTheRest) {
    Servidor s({"--pasta", pasta.string(), "--tabelas", "2006A", "--tamanho-maximo", "100000"});
    ASSERT_GT(s.porta, 0);
    const std::string arquivo = empresa();
    ASSERT_FALSE(arquivo.empty());

    auto r = envia(s, compacta(arquivo), "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_TRUE(guardadas().empty());

    const std::string sessao = sessaoDe(anuncia(s, "01.60", "01/03/2006", "2006A"));
    r = envia(s, compacta(arquivo), sessao);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201) << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    const std::vector<std::string> linhas = {"Protocolo: 000001",
                                             "CNPJ/CPF do declarante: 11222333000181",
                                             "CCM: 12345679",
                                             "Mês de incidência: 03/2006",
                                             "Declaração: normal",
                                             "Responsável: CPF 11144477735 - JOSÉ DA SILVA",
                                             "MD5 do arquivo: " + Md5Hex(arquivo),
                                             "Tamanho do arquivo: " + std::to_string(arquivo.size()) + " bytes"};
    for (const std::string& linha : linhas)
        EXPECT_TRUE(contem(r->body, linha + "\n")) << linha << "\n" << r->body;
    EXPECT_TRUE(std::regex_search(r->body, std::regex("Recebida em: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\n")));
    EXPECT_EQ(test::readAll(pasta / "000001_11222333000181_12345679_032006.zim"), arquivo);

    r = envia(s, compacta(pessoa()), sessao);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201) << r->body;
    EXPECT_TRUE(contem(r->body, "CCM: 0\nMês de incidência: 05/2006\nDeclaração: retificadora\n")) << r->body;
    EXPECT_TRUE(fs::exists(pasta / "000002_00011144477735_052006.zim_retificacao"));

    std::string outroNome = arquivo;
    outroNome[arquivo.find("EMPRESA")] = 'X';
    const std::string semTrailer = arquivo.substr(0, arquivo.rfind("0999"));
    struct Caso {
        std::string nome, corpo;
        int status;
        std::string texto;
    } casos[] = {
        {"a byte changed", compacta(outroNome), 422, "Arquivo recusado: o resumo MD5 do arquivo não confere."},
        {"a line after 0999", compacta(arquivo + "0010" + test::kEmpresa + "01011\r\n"), 422,
         "depois do registro 0999"},
        {"no 0999", compacta(semTrailer), 422, "falta o registro 0999"},
        {"not zlib", arquivo, 400, "zlib"},
        {"zlib cut short", compacta(arquivo).substr(0, 100), 400, "zlib"},
        {"too large inflated", compacta(arquivo + std::string(100000, ' ')), 413, "100000 bytes"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        r = envia(s, c.corpo, sessao);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_TRUE(contem(r->body, c.texto)) << r->body;
        EXPECT_EQ(guardadas().size(), 2u);  // nothing kept, no temporary file left
    }
    EXPECT_EQ(s.para(), 0);
}

// A month of thousands of invoices: the body arrives in many pieces and
// inflates into many more, its lines cut across them.
TEST(DeclarationServer, KeepsALargeFileWhole) {
    test::ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    test::GeraMesSintetico(w.dtm->DBZIM, {.notas = 5000});
    const ChaveDeclaracao chave{"11222333000181", "12345679", Date(2006, 4, 1)};
    const std::string caminho = CaminhoArquivoDeclaracao(w.dir.str(), chave, false);
    GravaDeclaracao(w.dtm->DBZIM, chave, caminho);
    const std::string arquivo = test::readAll(caminho), corpo = compacta(arquivo);
    ASSERT_GT(corpo.size(), 64u * 1024);

    Servidor s({"--pasta", w.dir.str() + "/recebidas"});
    ASSERT_GT(s.porta, 0);
    const std::string tabela = VersaoTabelaServicos(w.dtm->DBZIM).substr(0, 5);
    const auto r = envia(s, corpo, sessaoDe(anuncia(s, "01.60", "01/04/2006", tabela)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201) << r->body;
    EXPECT_TRUE(contem(r->body, "MD5 do arquivo: " + Md5Hex(arquivo) + "\n")) << r->body;
    EXPECT_EQ(test::readAll(w.dir.path() / "recebidas" / "000001_11222333000181_12345679_042006.zim"), arquivo);
}

TEST_F(DeclarationServerFiles, AnotherPersonResponsibleForAMonthAlreadyReceivedIs202AcrossARestart) {
    const std::vector<std::string> args = {"--pasta", pasta.string(), "--tabelas", "2006A"};
    const std::string jose = empresa("11144477735"), maria = empresa("52998224725");
    const auto enviaAnunciado = [](const Servidor& s, const std::string& arquivo) {
        return envia(s, compacta(arquivo), sessaoDe(anuncia(s, "01.60", "01/03/2006", "2006A")));
    };
    {
        Servidor s(args);
        ASSERT_GT(s.porta, 0);
        EXPECT_EQ(statusDe(enviaAnunciado(s, jose)), 201);
        EXPECT_EQ(statusDe(enviaAnunciado(s, jose)), 201);
        const auto r = enviaAnunciado(s, maria);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 202);
        EXPECT_TRUE(contem(r->body, "Protocolo: 000003\n")) << r->body;
        EXPECT_TRUE(contem(r->body, "difere do da declaração recebida antes para o mesmo mês (protocolo 000002, "
                                    "CPF 11144477735)"))
            << r->body;
        EXPECT_EQ(s.para(), 0);
    }
    Servidor depois(args);
    ASSERT_GT(depois.porta, 0);
    const auto r = enviaAnunciado(depois, jose);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 202);
    EXPECT_TRUE(contem(r->body, "Protocolo: 000004\n")) << r->body;
    EXPECT_EQ(guardadas().size(), 4u);
}

TEST(DeclarationServer, ServesItsOwnHomePageOrTheFileGiven) {
    test::TempDir dir;
    Servidor propria({"--pasta", dir.str() + "/recebidas"});
    ASSERT_GT(propria.porta, 0);
    auto r = propria.cliente().Get("/zim.html");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(contem(r->body, "Declarações recebidas: 0")) << r->body;

    const std::string pagina = "<html><body>Bem-vindo à transmissão</body></html>";
    std::ofstream(dir.path() / "inicio.html", std::ios::binary) << pagina;
    const std::string arquivo = (dir.path() / "inicio.html").string();
    Servidor doArquivo({"--pasta", dir.str() + "/recebidas2", "--pagina-inicial", arquivo});
    ASSERT_GT(doArquivo.porta, 0);
    r = doArquivo.cliente().Get("/zim.html");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, pagina);
}

TEST_F(DeclarationServerFiles, RehearsesFailuresOfTheSendAndOfTheHomePage) {
    const std::string arquivo = compacta(empresa());
    struct Caso {
        std::vector<std::string> opcoes;
        bool pagina;  // the request is the home page's, or a send
        int status;
        std::string texto;
    } casos[] = {
        {{"--falha-envio", "500"}, false, 500, "Falha simulada no recebimento"},
        {{"--falha-envio-texto"}, false, 200, "Erro no recebimento da declaração"},
        {{"--falha-pagina", "503"}, true, 503, "Falha simulada da página inicial"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.opcoes[0]);
        std::vector<std::string> args = {"--pasta", pasta.string(), "--tabelas", "2006A"};
        args.insert(args.end(), c.opcoes.begin(), c.opcoes.end());
        Servidor s(args);
        ASSERT_GT(s.porta, 0);
        const auto r = c.pagina ? s.cliente().Get("/zim.html")
                                : envia(s, arquivo, sessaoDe(anuncia(s, "01.60", "01/03/2006", "2006A")));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_TRUE(contem(r->body, c.texto)) << r->body;
        EXPECT_TRUE(guardadas().empty());
    }
}

// A send delayed for ten minutes does not hold the stop: the answer is cut
// short with 503 and nothing is kept.
TEST_F(DeclarationServerFiles, StopsDuringADelayedSend) {
    Servidor s({"--pasta", pasta.string(), "--tabelas", "2006A", "--atraso-envio", "600"});
    ASSERT_GT(s.porta, 0);
    const std::string sessao = sessaoDe(anuncia(s, "01.60", "01/03/2006", "2006A")), arquivo = compacta(empresa());
    int status = 0;
    std::thread envio([&] {
        httplib::Client c("127.0.0.1", s.porta);
        c.set_read_timeout(900);
        const auto r = c.Post("/declaracao", {{"Cookie", sessao}}, arquivo, "application/x-www-form-urlencoded");
        status = r ? r->status : -1;
    });
    // The send has begun once its temporary file is in the folder.
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (guardadas().empty() && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(guardadas().empty());
    EXPECT_EQ(s.para(), 0);
    envio.join();
    EXPECT_EQ(status, 503);
    EXPECT_TRUE(guardadas().empty());
}

TEST(DeclarationServer, CommandLine) {
    struct Caso {
        std::vector<std::string> args;
        int status;
        std::string erro;
    } casos[] = {
        {{"--porta", "x"}, 2, "valor inválido para --porta: x"},
        {{"--porta"}, 2, "falta o valor da opção --porta"},
        {{"--falha-envio", "99"}, 2, "valor inválido para --falha-envio"},
        {{"--versoes", "01.60,"}, 2, "valor inválido para --versoes"},
        {{"--porto", "80"}, 2, "opção desconhecida: --porto"},
        {{"--help"}, 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args[0]);
        const auto r = test::runProgram(ZIM_DECLARATION_SERVER, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(contem(r.err, c.erro)) << r.err;
        EXPECT_TRUE(contem(c.status == 0 ? r.out : r.err, "Uso: declaration-server")) << r.out << r.err;
    }
}

TEST(DeclarationServer, OneServerPerFolder) {
    test::TempDir dir;
    Servidor primeiro({"--pasta", dir.str()});
    ASSERT_GT(primeiro.porta, 0);
    const auto segundo = test::runProgram(ZIM_DECLARATION_SERVER, {"--porta", "0", "--pasta", dir.str()});
    EXPECT_EQ(segundo.status, 1);
    EXPECT_TRUE(contem(segundo.err, "já é usada por outro servidor")) << segundo.err;
}

}  // namespace
}  // namespace zim
