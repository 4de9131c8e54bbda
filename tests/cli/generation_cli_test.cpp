// zim-cli gerar, run as the accountant runs it: one declarant, then every
// declarant of a month with one of them in error.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixture.h"
#include "support/run_program.h"
#include "support/synthetic_month.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

class GenerationCli : public ::testing::Test {
protected:
    // A month the analysis finds nothing in, so the file is written.
    void SetUp() override {
        ASSERT_TRUE(w.updateReference());
        test::GeraMesSintetico(w.dtm->DBZIM, {.notas = 30, .ingressos = 4, .documentos = 4});
        fs::create_directory(pasta);
    }
    test::ProgramRun cli(std::vector<std::string> args) {
        return test::runProgram(ZIM_CLI, args, {{"ZIM_DIR", w.dir.str() + "/"}, {"LC_ALL", "pt_BR.UTF-8"}});
    }
    std::vector<std::string> gerar(std::vector<std::string> mais) {
        std::vector<std::string> a = {"gerar", "--mes", "04/2006", "--pasta", pasta.string(), "--responsavel-nome",
                                      "maria gonçalves", "--responsavel-cpf", "111.444.777-35",
                                      "--responsavel-rg", "12345", "--responsavel-qualificacao", "sócia"};
        a.insert(a.end(), mais.begin(), mais.end());
        return a;
    }
    std::string doMes(const std::string& campo) {
        return w.dtm->DBZIM
            .scalar("SELECT " + campo +
                    " FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = '11222333000181' AND DT_MES = '2006-04-01'")
            .asString();
    }

    test::ZimWorld w;
    fs::path pasta = w.dir.path() / "saida";
    const std::string arquivo = (pasta / "11222333000181_12345679_042006.zim").string();
};

TEST_F(GenerationCli, GeneratesOneDeclarantAndReplacesOnlyWithSim) {
    auto r = cli(gerar({"--cnpj", "11.222.333/0001-81", "--ccm", "1.234.567-9"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, arquivo + "\n");
    ASSERT_TRUE(fs::exists(arquivo));
    EXPECT_EQ(doMes("NM_RESP"), "MARIA GONÇALVES");
    EXPECT_EQ(doMes("DC_RESP"), "SÓCIA");
    EXPECT_EQ(doMes("IN_GER_DS"), "S");
    const auto tamanho = fs::file_size(arquivo);

    r = cli(gerar({"--cnpj", "11222333000181", "--ccm", "12345679", "--retificacao"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, arquivo + "_retificacao\n");

    r = cli(gerar({"--cnpj", "11222333000181", "--ccm", "12345679"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Deseja substituir?"), std::string::npos) << r.err;
    r = cli(gerar({"--cnpj", "11222333000181", "--ccm", "12345679", "--sim"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(arquivo), tamanho);

    // The person responsible is demanded on the command line.
    r = cli({"gerar", "--cnpj", "11222333000181", "--mes", "04/2006", "--pasta", pasta.string()});
    EXPECT_EQ(r.status, 2);
}

TEST_F(GenerationCli, EveryDeclarantOfTheMonthWithASummary) {
    // Refused CNPJ; a CCM of four characters, one a tab that would break the
    // summary's line (written straight into the store, as another program could).
    w.addDeclarant("11111111111111", "01\t2", "1");
    w.addMonth("11111111111111", "01\t2", "04/2006");
    auto r = cli(gerar({"--todos"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Declarante\tResultado\tArquivo ou primeiro erro\n"
              "11222333000181/12345679\tgerado\t" + arquivo + "\n"
              "11111111111111/01\\x092\tnão gerado\tErro : 1 - CNPJ ou CPF do declarante inválido, verifique as "
              "informações cadastrais.\n");
    EXPECT_NE(r.err.find("Arquivo de declaração não pode ser gerado. Total de erros:4."), std::string::npos) << r.err;
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(pasta), fs::directory_iterator()), std::vector<fs::path>{arquivo});
}

}  // namespace
}  // namespace zim
