// The transmission run against the reference declaration server on loopback
// (and tinyproxy asking for a password): what is sent, what the log and the
// boxes say, which protocols are kept and which months are marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/prompter.h"
#include "declaration/declaration_file.h"
#include "declaration/digest.h"
#include "store/dtm.h"
#include "support/background_process.h"
#include "support/declaration_rows.h"
#include "support/fixture.h"
#include "transmission/transmission.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

std::string junta(const std::vector<std::string>& linhas) {
    std::string s;
    for (const std::string& l : linhas) s += l + "\n";
    return s;
}

class TransmissionRun : public ::testing::Test {
protected:
    void SetUp() override {
        test::PreencheOsDoisMeses(db());
        fs::create_directory(pasta);
        fs::create_directory(temporaria);
    }
    Database& db() { return w.dtm->DBZIM; }

    std::string gera(const ChaveDeclaracao& chave, bool retificacao = false) {
        return test::GeraArquivoDoMes(db(), pasta.string(), chave, retificacao);
    }
    std::string transmitido(const std::string& cnpjCpf) {
        return db().scalar("SELECT IN_TRANS_DS FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ?", {cnpjCpf})
            .asString();
    }

    ResultadoTransmissao transmite(const std::string& servidor, const std::vector<std::string>& arquivos,
                                   ConfiguracaoConexao conexao = {}) {
        ParametrosTransmissao p;
        p.servidor = servidor;
        p.conexao = conexao;
        p.pastaTemporaria = temporaria.string();
        p.paginaInicial = (w.dir.path() / "zim.html").string();
        p.tempos = tempos;
        AcompanhamentoTransmissao a;
        a.registra = [this](const std::string& l) { log.push_back(l); };
        a.cancelado = [this] { return cancelarDepoisDe >= 0 && int(protocolos().size()) >= cancelarDepoisDe; };
        a.paginaAtualizada = [this] { ++paginasAtualizadas; };
        return TransmiteDeclaracoes(db(), w.prompter, arquivos, p, a);
    }
    std::vector<std::string> protocolos() const {
        std::vector<std::string> nomes;
        for (const std::string& n : test::namesIn(pasta.string()))
            if (n.find("_protocolo") != std::string::npos) nomes.push_back(n);
        return nomes;
    }
    std::string textoDoLog() const { return junta(log); }
    // The reference server taking the service-table version the fixture's months carry.
    static std::unique_ptr<test::ServidorDeclaracoes> servidor(std::vector<std::string> opcoes = {}) {
        if (std::find(opcoes.begin(), opcoes.end(), "--tabelas") == opcoes.end())
            opcoes.insert(opcoes.end(), {"--tabelas", "2006A"});
        return std::make_unique<test::ServidorDeclaracoes>(opcoes);
    }

    test::ZimWorld w;
    fs::path pasta = w.dir.path() / "declaracoes";
    fs::path temporaria = w.dir.path() / "tmp";
    const ChaveDeclaracao empresa{test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1)};
    const ChaveDeclaracao pessoa{test::kPessoa, "0", Date(2006, 5, 1)};
    TemposHttp tempos;
    std::vector<std::string> log;
    int cancelarDepoisDe = -1;
    int paginasAtualizadas = 0;
};

TEST(TransmissionAnnouncement, TheQueryCarriesTheHeaderValuesUrlEncoded) {
    CabecalhoDeclaracao c;
    c.versaoPrograma = "01.60";
    c.mesComoEscrito = "01/03/2006";
    c.versaoTabela = "2 06 ";
    EXPECT_EQ(EnderecoDoAnuncio("http://servidor.exemplo/", c),
              "http://servidor.exemplo/?CD_VERSAO=01.60&DT_MES=01%2F03%2F2006&CD_SERV=2%2006%20");
}

// Two declarations, one ordinary and one correcting, sent straight to the
// server: each protocol is the server's answer byte for byte, each month
// is marked by the file's flag, the home page is replaced.
TEST_F(TransmissionRun, DirectSendingKeepsTheProtocolsAndMarksTheMonths) {
    const auto servidor = this->servidor();
    std::ofstream(w.dir.path() / "zim.html") << "velha";
    const std::string normal = gera(empresa);
    const std::string retificacao = gera(pessoa, true);
    const ResultadoTransmissao r = transmite(servidor->url(), {normal, retificacao});
    EXPECT_EQ(r.transmitidos, 2);
    EXPECT_EQ(transmitido(test::kEmpresa), "S");
    EXPECT_EQ(transmitido(test::kPessoa), "R");
    for (const std::string& arquivo : {normal, retificacao}) {
        const std::string protocolo = test::readAll(CaminhoDoProtocolo(arquivo));
        EXPECT_NE(protocolo.find(Md5Hex(test::readAll(arquivo))), std::string::npos) << protocolo;
    }
    EXPECT_TRUE(fs::exists(retificacao + "_protocolo"));
    EXPECT_NE(test::readAll(w.dir.path() / "zim.html"), "velha");
    EXPECT_FALSE(fs::exists(w.dir.path() / "zim_temp.html"));
    EXPECT_EQ(paginasAtualizadas, 1);
    const std::string texto = textoDoLog();
    for (const char* esperado :
         {"Processando o arquivo: \"", "Estabelecida a conexão com o servidor.\nCompactando o arquivo.\n"
          "Arquivo da declaração compactado.\nTransmitindo o arquivo.\nArquivo transmitido com sucesso.\n"
          "Recebendo protocolo.\nProtocolo salvo em \"",
          "Atualizando página inicial do sistema ZIM.\nPágina inicial atualizada.\n\nPara imprimir o(s) protocolo(s)"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    EXPECT_EQ(w.prompter.entries().back(),
              (RecordingPrompter::Entry{"information", "Arquivos transmitidos com sucesso", "ATENÇÃO"}));
}

// The announcement's answers, file by file: a notice is logged and the file
// goes; a refusal is logged and the file stays, the next one still goes; a
// redirect is followed once.
TEST_F(TransmissionRun, TheAnnouncementDecidesFileByFile) {
    const std::string normal = gera(empresa);
    // The same declaration from a program version the server no longer takes.
    const std::string antiga = (pasta / "antiga.zim").string();
    std::string bytes = test::readAll(normal);
    bytes.replace(18, 5, "01.10");
    std::ofstream(antiga, std::ios::binary) << bytes;

    struct Caso {
        std::vector<std::string> opcoes;
        std::vector<std::string> arquivos;
        int envios, transmitidos;
    } casos[] = {
        {{}, {antiga, normal}, 1, 1},
        // Sent after the notice, then refused: its digest no longer matches.
        {{"--versoes", "01.60,01.10", "--versoes-com-aviso", "01.10"}, {antiga}, 1, 0},
        {{"--redireciona"}, {normal}, 1, 1},
        {{"--tabelas", "2026."}, {normal}, 0, 0},  // 293: a service table the server no longer takes
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.opcoes.empty() ? "padrão" : c.opcoes[0]);
        const auto servidor = this->servidor(c.opcoes);
        log.clear();
        for (const std::string& a : c.arquivos) fs::remove(CaminhoDoProtocolo(a));
        EXPECT_EQ(transmite(servidor->url(), c.arquivos).transmitidos, c.transmitidos) << textoDoLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "Transmitindo o arquivo."), c.envios) << textoDoLog();
        EXPECT_FALSE(fs::exists(CaminhoDoProtocolo(antiga)));
    }
}

TEST_F(TransmissionRun, AResponsiblePersonWhoDiffersIsSentAndWarned) {
    const auto servidor = this->servidor();
    EXPECT_EQ(transmite(servidor->url(), {gera(empresa)}).transmitidos, 1);
    db().run("UPDATE declaracao_servico SET CD_CPF_RESP = '52998224725', IN_TRANS_DS = 'N' WHERE CD_CNPJ_CPF_DEC = ?",
             {test::kEmpresa});
    const std::string segunda = gera(empresa);
    w.prompter.clear();
    EXPECT_EQ(transmite(servidor->url(), {segunda}).transmitidos, 1);
    EXPECT_EQ(transmitido(test::kEmpresa), "S");
    EXPECT_TRUE(fs::exists(CaminhoDoProtocolo(segunda)));
    EXPECT_EQ(w.prompter.entries().front().text,
              "Declaração " + segunda +
                  " foi trasmitida, porém o responsável por esta declaração não confere com responsável da "
                  "declaração enviada anteriormente.!");
    EXPECT_NE(textoDoLog().find("Aviso: Responsável da declaração " + segunda +
                                " não confere com responsável da declaração enviada anteriormente!"),
              std::string::npos);
}

// A failed sending, whatever the failure, keeps no protocol, marks nothing,
// removes the compressed copy and is counted in the summary.
TEST_F(TransmissionRun, AFailedSendingNeverMarksTheMonth) {
    const std::string arquivo = gera(empresa);
    struct Caso {
        std::vector<std::string> opcoes;
        std::string caixa;  // the error box's text begins so
    } casos[] = {
        {{"--falha-envio", "500"}, "Ocorreu um erro na transmissão do arquivo 500-"},
        {{"--falha-envio-texto"}, ""},
        {{"--atraso-envio", "4"}, "Ocorreu um erro na transmissão do arquivo 28-"},
    };
    tempos.periodoLento = std::chrono::seconds(1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.opcoes[0]);
        const auto servidor = this->servidor(c.opcoes);
        w.prompter.clear();
        log.clear();
        EXPECT_EQ(transmite(servidor->url(), {arquivo}).transmitidos, 0);
        EXPECT_EQ(transmitido(test::kEmpresa), "N");
        EXPECT_TRUE(protocolos().empty());
        EXPECT_TRUE(test::namesIn(temporaria.string()).empty());
        const auto& caixas = w.prompter.entries();
        ASSERT_GE(caixas.size(), 2u);
        EXPECT_EQ(caixas[0].caption, "ATENÇÃO");
        EXPECT_EQ(caixas[0].text.rfind(c.caixa, 0), 0u) << caixas[0].text;
        EXPECT_NE(textoDoLog().find("<<ATENÇÃO-ERRO NA TRANSMISSÃO DO ARQUIVO>>\n" + caixas[0].text + "\n<<ATENÇÃO>>"),
                  std::string::npos)
            << textoDoLog();
        EXPECT_EQ(caixas.back().text,
                  "0 arquivos foram transmitidos com sucesso.\n\r1 arquivos tiveram problemas de transmissão.\n\r"
                  "Verifique o status de transmissão.");
    }
}

// Failures around the files: a server nobody answers, a file gone since it
// was chosen, a home page that fails. The run goes on and the summary comes.
TEST_F(TransmissionRun, TheRunGoesOnPastEveryFailure) {
    const std::string arquivo = gera(empresa);
    const std::string sumiu = (pasta / "sumiu.zim").string();
    {
        transmite("http://127.0.0.1:" + std::to_string(test::PortaLivre()) + "/", {arquivo});
        EXPECT_NE(textoDoLog().find("Erro: A conexão com o servidor falhou.7-"), std::string::npos) << textoDoLog();
    }
    const auto servidor = this->servidor({"--falha-pagina", "404"});
    log.clear();
    w.prompter.clear();
    const ResultadoTransmissao r = transmite(servidor->url(), {sumiu, arquivo});
    EXPECT_EQ(r.transmitidos, 1);
    EXPECT_EQ(transmitido(test::kEmpresa), "S");
    const std::string texto = textoDoLog();
    EXPECT_NE(texto.find("Erro na leitura dos dados do arquivo: \"" + sumiu + "\"."), std::string::npos) << texto;
    EXPECT_NE(texto.find("Erro na atualização da página inicial 404-Not Found"), std::string::npos) << texto;
    EXPECT_FALSE(fs::exists(w.dir.path() / "zim_temp.html"));
    EXPECT_EQ(paginasAtualizadas, 0);
    EXPECT_EQ(w.prompter.entries().back().text.rfind("1 arquivos foram transmitidos com sucesso.", 0), 0u);
}

// The server kept the file but its protocol cannot be written here: the
// month stays unmarked and the user is shown the protocol's text.
TEST_F(TransmissionRun, AProtocolThatCannotBeWrittenIsShownAndMarksNothing) {
    const auto servidor = this->servidor();
    const std::string arquivo = gera(empresa);
    fs::create_directory(CaminhoDoProtocolo(arquivo));  // the protocol's name is taken by a folder
    EXPECT_EQ(transmite(servidor->url(), {arquivo}).transmitidos, 0);
    EXPECT_EQ(transmitido(test::kEmpresa), "N");
    const auto& caixa = w.prompter.entries().front();
    EXPECT_EQ(caixa.kind, "error");
    EXPECT_NE(caixa.text.find("O arquivo foi recebido pelo servidor, mas o protocolo não pôde ser salvo"),
              std::string::npos);
    EXPECT_NE(caixa.text.find(Md5Hex(test::readAll(arquivo))), std::string::npos) << caixa.text;
    EXPECT_EQ(test::namesIn(pasta.string()).size(), 2u);  // no temporary file left beside
}

// Two files of one declarant share the compressed copy's name; "Cancelar"
// stops the run after the file under way.
TEST_F(TransmissionRun, CopiesShareANameAndCancelStopsBetweenFiles) {
    const auto servidor = this->servidor();
    const std::string normal = gera(empresa);
    const std::string retificacao = gera(empresa, true);
    EXPECT_EQ(transmite(servidor->url(), {normal, retificacao}).transmitidos, 2);
    EXPECT_EQ(test::namesIn(temporaria.string()), std::vector<std::string>{test::kEmpresa + "_zim.Z"});

    for (const std::string& a : {normal, retificacao}) fs::remove(CaminhoDoProtocolo(a));
    cancelarDepoisDe = 1;
    log.clear();
    const ResultadoTransmissao r = transmite(servidor->url(), {normal, retificacao, gera(pessoa)});
    EXPECT_TRUE(r.cancelada);
    EXPECT_EQ(r.transmitidos, 1);
    EXPECT_EQ(protocolos().size(), 1u);
    EXPECT_NE(textoDoLog().find("Transmissão interrompida pelo usuário."), std::string::npos);
    EXPECT_EQ(textoDoLog().find("Atualizando página inicial"), std::string::npos);
}

// A proxy that demands a user and password: the dialog comes back after a
// wrong password until the right one; cancelling it skips the file.
TEST_F(TransmissionRun, AProxyAsksForItsPasswordUntilItIsRightOrCancelled) {
    const auto servidor = this->servidor();
    test::ProxyComSenha proxy("ana", "segredo");
    const ConfiguracaoConexao conexao{true, "127.0.0.1", std::to_string(proxy.porta())};
    const std::string arquivo = gera(empresa);

    w.prompter.answerCredentials(std::nullopt);
    EXPECT_EQ(transmite(servidor->url(), {arquivo}, conexao).transmitidos, 0);
    EXPECT_NE(textoDoLog().find("Erro: Tentativa de conexão cancelada."), std::string::npos);

    w.prompter.clear();
    w.prompter.answerCredentials(Prompter::Credentials{"ana", "errada"});
    w.prompter.answerCredentials(Prompter::Credentials{"ana", "segredo"});
    EXPECT_EQ(transmite(servidor->url(), {arquivo}, conexao).transmitidos, 1) << textoDoLog();
    const auto& e = w.prompter.entries();
    EXPECT_EQ(std::count_if(e.begin(), e.end(), [](const auto& x) { return x.kind == "credentials"; }), 2);
    EXPECT_EQ(transmitido(test::kEmpresa), "S");
}

}  // namespace
}  // namespace zim
