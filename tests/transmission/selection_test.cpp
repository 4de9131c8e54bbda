// Choosing declaration files to send: the header of each real file, the
// month it names in the store, and the questions and refusals of a month
// already transmitted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "declaration/declaration_file.h"
#include "base/prompter.h"
#include "store/dtm.h"
#include "support/declaration_rows.h"
#include "support/fixture.h"
#include "transmission/selection.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

class TransmissionSelection : public ::testing::Test {
protected:
    void SetUp() override {
        test::PreencheOsDoisMeses(db());
        fs::create_directory(pasta);
    }
    Database& db() { return w.dtm->DBZIM; }
    // The month's real file; a correcting one when the month says so.
    std::string gera(const ChaveDeclaracao& chave, bool retificacao = false) {
        return test::GeraArquivoDoMes(db(), pasta.string(), chave, retificacao);
    }
    void transmitido(const std::string& cnpjCpf, const std::string& estado) {
        db().run("UPDATE declaracao_servico SET IN_TRANS_DS = ? WHERE CD_CNPJ_CPF_DEC = ?", {estado, cnpjCpf});
    }

    test::ZimWorld w;
    fs::path pasta = w.dir.path() / "saida";
    const ChaveDeclaracao empresa{test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1)};
    const ChaveDeclaracao pessoa{test::kPessoa, "0", Date(2006, 5, 1)};
};

// The header's CNPJ/CPF is zero-padded to 14 digits and a declarant without
// CCM is written as "0": both come back to the stored key.
TEST_F(TransmissionSelection, TheHeaderNamesTheStoredMonth) {
    for (const auto& [chave, retificacao] : {std::pair{empresa, false}, std::pair{pessoa, true}}) {
        const CabecalhoDeclaracao c = LeCabecalhoDeclaracao(gera(chave, retificacao));
        EXPECT_EQ(c.mes, chave.mes);
        EXPECT_EQ(c.retificacao, retificacao ? "S" : "N");
        EXPECT_EQ(c.cnpjCpf.size(), 14u);
        const auto mes = LocalizaMesDoCabecalho(db(), c);
        ASSERT_TRUE(mes) << chave.cnpjCpf;
        EXPECT_EQ(mes->cnpjCpf, chave.cnpjCpf);
        EXPECT_EQ(mes->ccm, chave.ccm);
        EXPECT_EQ(mes->transmitido,
                  db().scalar("SELECT IN_TRANS_DS FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ?", {chave.cnpjCpf})
                      .asString());
    }
}

TEST_F(TransmissionSelection, AMonthAlreadyTransmittedAsksOrRefusesByTheFilesFlag) {
    const std::string retifica = "O arquivo selecionado é uma retificação de uma declaração já transmitida.\r"
                                 "Deseja realmente incluir o arquivo ";
    const std::string jaEnviada =
        "Já houve a transmissão de uma declaração para este declarante e incidência.\rDeseja realmente incluir o "
        "arquivo ";
    struct Caso {
        std::string estado;
        bool retificacao;
        bool resposta;        // to the question, when there is one
        std::string pergunta;  // the text before the path, or empty
        bool aceito;
    } casos[] = {
        {"N", false, false, "", true},
        {"N", true, false, "", true},
        {"", false, false, "", true},
        {"S", false, true, jaEnviada, true},
        {"S", false, false, jaEnviada, false},
        {"S", true, true, retifica, true},
        {"R", true, false, retifica, false},
        {"R", true, true, retifica, true},
        {"R", false, true, "", false},  // refused with a warning, nothing asked
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estado + (c.retificacao ? " retificação" : " normal"));
        const std::string arquivo = gera(empresa, c.retificacao);
        transmitido(test::kEmpresa, c.estado);
        w.prompter.clear();
        if (!c.pergunta.empty()) w.prompter.answer(c.resposta);
        std::vector<std::string> lista;
        ValidaSelecaoTransmissao(db(), w.prompter, {arquivo}, lista);
        EXPECT_EQ(lista, c.aceito ? std::vector<std::string>{arquivo} : std::vector<std::string>{});
        if (!c.pergunta.empty()) {
            EXPECT_EQ(w.prompter.texts(), std::vector<std::string>{c.pergunta + arquivo + "?"});
        } else if (c.estado == "R" && !c.retificacao) {
            EXPECT_EQ(w.prompter.texts(),
                      std::vector<std::string>{"Já houve a transmissão de uma declaração retificadora para este "
                                               "declarante e incidência.\rO arquivo \"" + arquivo +
                                               "\" não será incluído."});
        } else {
            EXPECT_TRUE(w.prompter.texts().empty());
        }
        fs::remove(arquivo);
    }
}

// Each file on its own: a refusal never stops the next one of the same choice.
TEST_F(TransmissionSelection, EachChosenFileIsCheckedOnItsOwn) {
    const std::string boa = gera(empresa);
    const std::string daPessoa = gera(pessoa);
    transmitido(test::kPessoa, "N");
    const std::string texto = (pasta / "notas.txt").string();
    std::ofstream(texto) << "x";
    const std::string curta = (pasta / "curta.zim").string();
    std::ofstream(curta) << "0000123\r\n";
    // A month this store does not have (a file made on another computer).
    const std::string deOutro = (pasta / "outro.zim").string();
    std::ofstream(deOutro) << "000045997418000153" << "01.6001/07/2006N\r\n0001" << std::string(40, ' ') << "\r\n";

    std::vector<std::string> lista = {boa};
    ValidaSelecaoTransmissao(db(), w.prompter,
                             {(pasta / "nao_existe.zim").string(), texto, boa, curta, deOutro, daPessoa}, lista);
    EXPECT_EQ(lista, (std::vector<std::string>{boa, deOutro, daPessoa}));
    const auto textos = w.prompter.texts();
    ASSERT_EQ(textos.size(), 3u);
    EXPECT_EQ(textos[0], "Arquivo selecionado não é uma declaração (*.zim) ou (*.zim_retificacao)");
    EXPECT_EQ(textos[1], "O arquivo " + boa + " já está selecionado.");
    EXPECT_EQ(textos[2].rfind("Erro na leitura dos dados do arquivo: \"" + curta + "\".\r", 0), 0u) << textos[2];
}

TEST(ProtocolSelection, ProtocolsAreListedOnceAndAMissingFileStopsTheChoice) {
    test::TempDir dir;
    const auto arquivo = [&](const std::string& nome) {
        const std::string caminho = dir.str() + "/" + nome;
        std::ofstream(caminho) << "PROTOCOLO";
        return caminho;
    };
    const std::string p1 = arquivo("a.zim_protocolo"), p2 = arquivo("b.zim_retificacao_protocolo");
    const std::string declaracao = arquivo("a.zim"), p3 = arquivo("c.zim_protocolo");
    RecordingPrompter prompter;
    std::vector<std::string> lista = {p1};
    ValidaSelecaoImpressao(prompter, {declaracao, p1, p2, dir.str() + "/sumiu.zim_protocolo", p3}, lista);
    EXPECT_EQ(lista, (std::vector<std::string>{p1, p2}));
    const auto entradas = prompter.entries();
    ASSERT_EQ(entradas.size(), 3u);
    EXPECT_EQ(entradas[0].text, "Arquivo selecionado não é um protocolo (*.zim_protocolo) ou (*.zim_retificacao_protocolo)");
    EXPECT_EQ(entradas[1].text, "O arquivo " + p1 + " já está selecionado.");
    EXPECT_EQ(entradas[1].caption, "ATENÇÃO");
    EXPECT_EQ(entradas[2].kind, "warning");
    EXPECT_EQ(entradas[2].text, "Arquivo não encontrado: " + dir.str() + "/sumiu.zim_protocolo!");
}

}  // namespace
}  // namespace zim
