// zim-cli analisar through the real binary: the lines of the analysis window
// and the exit status of a month with errors and of a clean one.
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/cli_folder.h"
#include "support/run_program.h"

namespace zim {
namespace {

using test::runProgram;

struct Cli : test::CliNaPasta {
    test::ProgramRun analisar() {
        // CNPJ and CCM are written with punctuation here, while later commands use bare digits.
        // Both forms must reach the same declarant.
        return (*this)({"analisar", "--cnpj", "11.222.333/0001-81", "--ccm", "1.234.567-9", "--mes", "06/2006"});
    }
};

TEST(AnalysisCli, PrintsTheWindowLinesAndFailsWithErrors) {
    Cli cli;
    // Sets up the declarant and opens 06/2006 in the folder this Cli runs in.
    ASSERT_TRUE(cli.empresaComMes("06/2006"));

    auto r = cli.analisar();
    // Status 1 means the analysis found errors. The window lines still go to stdout.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "Analisando incidência...\n\n\n"
              "Erro : 1 - Não há movimento declarado. Declare os respectivos documentos relativos a Serviços Tomados "
              "ou informe que não houve movimento na aba de Dados Fiscais -> Documentos relativos a Serviços "
              "Tomados.\n\n"
              "Erro : 2 - Serviço 01011 está declarado mas não houve movimento. Declare as respectivas notas ou "
              "informe que não houve movimento neste serviço na aba de Dados Fiscais -> Notas Fiscais Emitidas.\n\n");

    const std::vector<std::string> mes = {"--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006"};
    // Builds a command as: the given command words, then the declarant and month options, then the
    // CAMPO=valor fields.
    auto com = [&](std::vector<std::string> inicio, std::vector<std::string> campos) {
        inicio.insert(inicio.end(), mes.begin(), mes.end());
        inicio.insert(inicio.end(), campos.begin(), campos.end());
        return cli(inicio);
    };
    // A note for service 01011 clears the second error.
    ASSERT_EQ(com({"nota", "incluir"}, {"--servico", "01011", "DT_EMIS_NF=15", "TP_NF=NFS", "TP_SERIE_NF=A", "NR_NF=1",
                                        "VL_NF=1.000,00", "CD_CNPJ_CPF_TOM=11444777000161", "SG_ESTADO_NF=ZR",
                                        "NM_MUNI_NF=ÁGUA ROXA"})
                  .status,
              0);
    // A taken-services document clears the first error.
    auto doc = com({"documento", "incluir"}, {"TP_DOC=RPA", "DT_EMIS_DOC=5", "VL_DOC=100,00",
                                              "CD_CNPJ_CPF_PRES=11444777000161", "SG_ESTADO_DOC=ZR",
                                              "NM_MUNI_DOC=ÁGUA ROXA"});
    ASSERT_EQ(doc.status, 0) << doc.err << doc.out;

    r = cli.analisar();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Analisando incidência...\n\n\n"
              "Análise concluída com sucesso. O arquivo desta incidência pode ser gerado.\n");

    // Without --ccm no declarant matches, because the one registered has a CCM.
    r = cli({"analisar", "--cnpj", "11222333000181", "--mes", "06/2006"});
    EXPECT_EQ(r.status, 1) << r.out;  // no such declarant without CCM
}

}  // namespace
}  // namespace zim
