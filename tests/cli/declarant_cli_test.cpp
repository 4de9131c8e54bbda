// zim-cli's declarant and month commands, run as the accountant runs them.
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/run_program.h"

namespace zim {
namespace {

using test::runProgram;

struct Cli {
    test::TempDir dir;
    test::ProgramRun operator()(std::vector<std::string> args) {
        return runProgram(ZIM_CLI, args, {{"ZIM_DIR", dir.str() + "/"}});
    }
};

const std::vector<std::string> kEmpresa = {
    "declarante", "incluir", "TP_DEC=1", "CD_CNPJ_CPF_DEC=11.222.333/0001-81", "CD_CCM_DEC=1.234.567-9",
    "NM_RZSOC_DEC=empresa água roxa", "CD_LOGR_DEC=rua", "NM_LOGR_DEC=das flores", "NR_LOGR_DEC=10",
    "NM_BAIR_DEC=centro", "CD_CEP_DEC=01001-000", "NR_SERV=17141", "NR_SERV=12021"};

TEST(DeclarantCli, RegisterListOpenMonthAndDeleteEverything) {
    Cli cli;
    auto r = cli(kEmpresa);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Cadastro de Contribuintes Mobiliários"), std::string::npos);  // the notice of qualification 1

    r = cli({"declarante", "incluir", "TP_DEC=4", "CD_CNPJ_CPF_DEC=11144477735", "NM_RZSOC_DEC=ana", "CD_LOGR_DEC=rua",
             "NM_LOGR_DEC=b", "NR_LOGR_DEC=1", "NM_BAIR_DEC=c", "NM_MUNI_DEC=campinas", "CD_EST_DEC=sp",
             "CD_CEP_DEC=13010000"});
    ASSERT_EQ(r.status, 0) << r.err;

    r = cli({"declarante", "listar"});
    EXPECT_EQ(r.out, "ANA\t11144477735\t0\nEMPRESA ÁGUA ROXA\t11222333000181\t12345679\n");

    r = cli({"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006", "--regime", "M",
             "--reducao", "40"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Mês 06/2006 aberto: D/0 I/12021 N/17141\n");
    r = cli({"mes", "abrir", "--cnpj", "11144477735", "--mes", "07/2006"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Mês 07/2006 aberto: D/0\n");

    // Deleting asks first: without --sim nothing goes.
    r = cli({"mes", "excluir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Confirma a exclusão da incidência 06/2006?"), std::string::npos);
    r = cli({"mes", "excluir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006", "--sim"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = cli({"mes", "excluir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006", "--sim"});
    EXPECT_EQ(r.status, 1);

    r = cli({"declarante", "excluir", "--cnpj", "11144477735", "--sim"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = cli({"declarante", "listar"});
    EXPECT_EQ(r.out, "EMPRESA ÁGUA ROXA\t11222333000181\t12345679\n");
}

TEST(DeclarantCli, RefusalsPrintTheWindowsMessageAndExitWithOne) {
    Cli cli;
    ASSERT_EQ(cli(kEmpresa).status, 0);
    const std::vector<std::string> fora = {"declarante", "incluir", "TP_DEC=2", "CD_CNPJ_CPF_DEC=45997418000153",
                                           "NM_RZSOC_DEC=fora", "CD_LOGR_DEC=rua", "NM_LOGR_DEC=b", "NR_LOGR_DEC=1",
                                           "NM_BAIR_DEC=c", "NM_MUNI_DEC=campinas", "CD_EST_DEC=sp",
                                           "CD_CEP_DEC=13010000"};
    ASSERT_EQ(cli(fora).status, 0);
    struct Caso {
        std::vector<std::string> args;
        std::string mensagem;
    };
    auto com = [](std::vector<std::string> base, const std::string& troca) {
        for (auto& a : base)
            if (a.substr(0, a.find('=')) == troca.substr(0, troca.find('='))) a = troca;
        return base;
    };
    const Caso casos[] = {
        {fora, "Já existe um declarante com este CNPJ cadastrado"},
        {kEmpresa, "Já existe um declarante com este CCM cadastrado"},
        {com(kEmpresa, "CD_CNPJ_CPF_DEC=45997418000153"), "Já existe um declarante com este CCM cadastrado"},
        {com(kEmpresa, "CD_CCM_DEC=2000008"), "CCM não pode iniciar com 0 ou 5"},
        {com(kEmpresa, "CD_CEP_DEC=123"), "Campo CEP deve ser preenchido corretamente"},
        {com(kEmpresa, "NR_SERV=99999"), "Código de serviço inexistente: 99999"},
        {com(kEmpresa, "TP_DEC=7"), "Qualificação inválida: 7"},
        {{"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "13/2006"}, "Data inválida!"},
        {{"mes", "abrir", "--cnpj", "11222333000181", "--mes", "06/2006"}, "Declarante não encontrado"},
        {{"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006", "--regime", "M"},
         "Percentual de redução deve ser preenchido!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        auto r = cli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << r.err;
    }
    // Nothing half-written behind the refusals.
    auto lista = cli({"declarante", "listar"});
    EXPECT_EQ(lista.out, "EMPRESA ÁGUA ROXA\t11222333000181\t12345679\nFORA\t45997418000153\t0\n");
    auto mes = cli({"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006"});
    EXPECT_EQ(mes.status, 0) << mes.err;
}

}  // namespace
}  // namespace zim
