// zim-cli's summaries through the real binary: the report as text, the same
// report as PDF, and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/fixture.h"
#include "support/cli_folder.h"
#include "support/run_program.h"

namespace zim {
namespace {

using test::runProgram;

// The constructor leaves exactly one invoice in 06/2006, so that month's summaries have one row to
// show.
struct Cli : test::CliNaPasta {
    // A declarant with 06/2006 open and one invoice of 1.000,00 at 2%.
    Cli() {
        empresaComMes("06/2006");
        (*this)({"nota", "incluir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006", "--servico",
                 "01011", "DT_EMIS_NF=15", "TP_NF=NFS", "TP_SERIE_NF=A", "NR_NF=1", "VL_NF=1.000,00",
                 "CD_CNPJ_CPF_TOM=11444777000161", "SG_ESTADO_NF=ZR", "NM_MUNI_NF=ÁGUA ROXA"});
    }
    // CNPJ and CCM are given punctuated, while the invoice was included with digits only; both
    // forms must reach the same declarant. Extra options are appended after the month.
    test::ProgramRun resumo(const std::string& sub, const std::string& mes, std::vector<std::string> rest = {}) {
        std::vector<std::string> args = {"resumo", sub, "--cnpj", "11.222.333/0001-81", "--ccm", "1.234.567-9",
                                         "--mes", mes};
        args.insert(args.end(), rest.begin(), rest.end());
        return (*this)(args);
    }
};

// Reads pdftotext's stdout ("-") through a pipe in 4096-byte chunks. If popen fails or pdftotext
// exits non-zero, it returns a marker instead, so the find checks fail and print it.
std::string pdfText(const std::string& file) {
    std::string out;
    FILE* p = popen(("pdftotext -layout '" + file + "' -").c_str(), "r");
    if (!p) return "<pdftotext failed>";
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return pclose(p) == 0 ? out : "<pdftotext failed>";
}

TEST(SummaryCli, TextAndPdfOfTheSameReport) {
    Cli cli;
    auto r = cli.resumo("devido", "06/2006");
    ASSERT_EQ(r.status, 0) << r.err;
    // The row for 01011 at rate 2 with no deduction: base 1.000,00 and ISS 1.000,00 × 2% = 20,00.
    EXPECT_NE(r.out.find("01011\tAnálise e desenvolvimento de sistemas\t2\t1.000,00\t0,00\t1.000,00\t20,00\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Total do ISS Devido\t20,00\n"), std::string::npos) << r.out;

    r = cli.resumo("retido", "06/2006");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Total do ISS Retido por Terceiros\t0,00\n"), std::string::npos) << r.out;

    const std::string pdf = cli.dir.str() + "/devido.pdf";
    r = cli.resumo("devido", "06/2006", {"--pdf", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    // With --pdf, the report goes only to the file; stdout just names it and stderr stays empty.
    EXPECT_EQ(r.out, "Relatório gravado: " + pdf + "\n");
    EXPECT_EQ(r.err, "");
    const std::string texto = pdfText(pdf);
    EXPECT_NE(texto.find("EMPRESA"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Página 1 de 1"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Total do ISS Devido"), std::string::npos) << texto;
}

TEST(SummaryCli, RefusalsAndUsage) {
    Cli cli;
    // 07/2006 was never opened, so this is a rule refusal (1), not a usage error.
    auto r = cli.resumo("devido", "07/2006");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Não há declarações para este declarante!"), std::string::npos) << r.err;

    // The parent folder does not exist: the write fails with status 1 and no file is left behind.
    const std::string pdf = cli.dir.str() + "/sem-pasta/devido.pdf";
    r = cli.resumo("devido", "06/2006", {"--pdf", pdf});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Não foi possível gravar o arquivo"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // An empty --pdf path is a usage error (2), unlike a path that cannot be written (1).
    EXPECT_EQ(cli.resumo("devido", "06/2006", {"--pdf", ""}).status, 2);
    r = cli.resumo("devido", "13/2006");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Data inválida!"), std::string::npos) << r.err;
    // The subcommand "pago" without --ccm is a usage error, status 2.
    EXPECT_EQ(cli({"resumo", "pago", "--cnpj", "11222333000181", "--mes", "06/2006"}).status, 2);
}

}  // namespace
}  // namespace zim
