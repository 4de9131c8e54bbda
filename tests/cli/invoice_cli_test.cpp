// zim-cli's invoice commands, run as the accountant runs them: the grid's
// rules decide, warnings are printed and refusals store nothing.
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/cli_folder.h"
#include "support/run_program.h"

namespace zim {
namespace {

using test::runProgram;

struct Cli : test::CliNaPasta {
    // A declarant with service 01011 and the month 06/2006 open.
    Cli() {
        empresaComMes("06/2006");
    }
    // Every invoice command here names the same declarant, month 06/2006 and service 01011; rest
    // follows those options.
    test::ProgramRun nota(const std::string& sub, std::vector<std::string> rest) {
        std::vector<std::string> args = {"nota", sub, "--cnpj", "11222333000181", "--ccm", "12345679", "--mes",
                                         "06/2006", "--servico", "01011"};
        args.insert(args.end(), rest.begin(), rest.end());
        return (*this)(args);
    }
};

// A day alone in DT_EMIS_NF and the type in lower case; the listing shows them as 15/06/2006 and
// NFS.
const std::vector<std::string> kNota = {"DT_EMIS_NF=15", "TP_NF=nfs", "TP_SERIE_NF=A", "NR_NF=1", "IN_SIT_NF=T",
                                        "VL_NF=1.000,00", "CD_CNPJ_CPF_TOM=11444777000161", "SG_ESTADO_NF=ZR",
                                        "NM_MUNI_NF=ÁGUA ROXA"};

// Inclusion, listing, change and deletion run one after another on the same store, each depending
// on the one before.
TEST(InvoiceCli, IncludeListChangeAndDeleteThroughTheGridsRules) {
    Cli cli;
    auto r = cli.nota("incluir", kNota);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Nota Fiscal incluída: NFS série A número 1\n");

    // A range invoice answers its complement dialog; warnings go on.
    r = cli.nota("incluir", {"DT_EMIS_NF=16", "TP_NF=NFSS", "NR_NF=5", "VL_NF=200", "NR_NF_FINAL=9"});
    ASSERT_EQ(r.status, 0) << r.err;

    r = cli.nota("listar", {});
    ASSERT_EQ(r.status, 0) << r.err;
    // Tax at rate 2: 1.000,00 gives 20,00 and 200,00 gives 4,00, so the totals are 1.200,00 and
    // 24,00; the range invoice is listed under its first number 5.
    EXPECT_EQ(r.out,
              "DT_EMIS_NF\tTP_NF\tTP_SERIE_NF\tNR_NF\tIN_SIT_NF\tVL_NF\tVL_TOT_DED\tVL_BASE_NF\tPC_ISS_NF\tVL_ISS_NF\t"
              "VL_ISS_TOM\tCD_CNPJ_CPF_TOM\tSG_ESTADO_NF\tNM_MUNI_NF\tDC_OBS_NF\n"
              "15/06/2006\tNFS\tA\t1\tT\t1.000,00\t0,00\t1.000,00\t2\t20,00\t0,00\t11444777000161\tZR\tÁGUA ROXA\t\n"
              "16/06/2006\tNFSS\tA\t5\tT\t200,00\t0,00\t200,00\t2\t4,00\t0,00\t\t\t\t\n"
              "Total da Base de Cálculo R$\t1.200,00\tTotal de Imposto Devido R$\t24,00\n");

    // The key options pick the invoice; only VL_NF is given, so only it changes.
    r = cli.nota("alterar", {"--tipo", "NFS", "--serie", "A", "--numero", "1", "VL_NF=10,01"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = cli.nota("excluir", {"--tipo", "NFSS", "--serie", "A", "--numero", "5"});
    EXPECT_EQ(r.status, 1) << "deleting asks first";
    r = cli.nota("excluir", {"--tipo", "NFSS", "--serie", "A", "--numero", "5", "--sim"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = cli.nota("listar", {});
    // 10,01 replaces 1.000,00 in the listed line, and no NFSS remains after the confirmed delete.
    EXPECT_NE(r.out.find("15/06/2006\tNFS\tA\t1\tT\t10,01\t"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("NFSS"), std::string::npos) << r.out;
}

// Invoice 1 is stored first so the duplicate case has something to repeat.
TEST(InvoiceCli, RefusalsPrintTheRuleAndStoreNothing) {
    Cli cli;
    ASSERT_EQ(cli.nota("incluir", kNota).status, 0);
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // The first case repeats kNota exactly, so only the duplicate rule stops it.
    const std::vector<Case> cases = {
        {kNota, "Já existe uma Nota Fiscal com este número e série cadastrada!"},
        {{"TP_NF=NFS", "NR_NF=2"}, "O Dia de Emissão deve ser preenchido!"},
        {{"DT_EMIS_NF=3", "TP_NF=NFS", "TP_SERIE_NF=A", "NR_NF=2", "IN_SIT_NF=C", "VL_NF=1"},
         "O motivo do cancelamento deve ser preenchido no campo de Observações!"},
        // The range invoice is refused with its unreadable final number: neither is stored.
        {{"DT_EMIS_NF=3", "TP_NF=NFSS", "NR_NF=2", "VL_NF=1", "NR_NF_FINAL=x"}, "'x' não é um número inteiro válido."},
        // The range dialog's own check: a final number below the first.
        {{"DT_EMIS_NF=3", "TP_NF=NFSS", "NR_NF=20", "VL_NF=1", "NR_NF_FINAL=10"},
         "Número Final deve ser maior que o Número Inicial."},
    };
    for (const Case& c : cases) {
        auto r = cli.nota("incluir", c.words);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    auto r = cli.nota("listar", {});
    // One listed invoice means every refusal, the two range cases included, stored nothing.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << "header, one invoice, totals:\n" << r.out;

    // Command lines the command does not understand are usage errors.
    EXPECT_EQ(cli.nota("incluir", {"VALOR=1"}).status, 2);
    EXPECT_EQ(cli.nota("incluir", {"semigual"}).status, 2);
    EXPECT_EQ(cli.nota("alterar", {"--tipo", "NFS", "--serie", "A", "--numero", "um"}).status, 2);
}

}  // namespace
}  // namespace zim
