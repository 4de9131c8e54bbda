// zim-cli's ticket and document commands, run as the accountant runs them:
// the grids' rules decide, warnings are printed, refusals store nothing, and
// the listings end with the totals of "Calcular Imposto".
#include <gtest/gtest.h>

#include <algorithm>

#include "store/database.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace zim {
namespace {

using test::runProgram;

// A declarant with the ticket service 12021 (rate 5) and the month 06/2006
// under the municipal micro-enterprise regime with a 40% reduction.
struct Cli {
    test::TempDir dir;
    // Statuses are summed so that one EXPECT covers both setup commands, and both stderrs are
    // printed if either fails.
    Cli() {
        // The declarant has only service 12021, which is the ticket service every bilhete command
        // selects.
        const auto r1 = (*this)({"declarante", "incluir", "TP_DEC=1", "CD_CNPJ_CPF_DEC=11222333000181",
                                 "CD_CCM_DEC=12345679", "NM_RZSOC_DEC=EMPRESA", "CD_LOGR_DEC=RUA", "NM_LOGR_DEC=A",
                                 "NR_LOGR_DEC=1", "NM_BAIR_DEC=B", "CD_CEP_DEC=01001000", "NR_SERV=12021"});
        // Month 06/2006 under regime M with a 40% reduction; this reduction is what turns the
        // ticket value into the base in the listings.
        const auto r2 = (*this)({"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006",
                                 "--regime", "M", "--reducao", "40"});
        EXPECT_EQ(r1.status + r2.status, 0) << r1.err << r2.err;
    }
    // The words go to the binary unchanged. ZIM_DIR with a trailing "/" points it at this object's
    // folder.
    test::ProgramRun operator()(std::vector<std::string> args) {
        return runProgram(ZIM_CLI, args, {{"ZIM_DIR", dir.str() + "/"}});
    }
    // Only bilhete gets --servico 12021. For documento, a --servico option is a usage error, as
    // the last DocumentCli loop shows.
    test::ProgramRun run(const char* grupo, const std::string& sub, std::vector<std::string> mais) {
        std::vector<std::string> args = {grupo, sub, "--cnpj", "11222333000181", "--ccm", "12345679", "--mes",
                                         "06/2006"};
        if (std::string(grupo) == "bilhete") args.insert(args.end(), {"--servico", "12021"});
        args.insert(args.end(), mais.begin(), mais.end());
        return (*this)(args);
    }
    test::ProgramRun bilhete(const std::string& sub, std::vector<std::string> mais = {}) {
        return run("bilhete", sub, std::move(mais));
    }
    test::ProgramRun documento(const std::string& sub, std::vector<std::string> mais = {}) {
        return run("documento", sub, std::move(mais));
    }
};

// Counts "\n" characters. A listing with no rows still has 2: the header and the totals line.
long linhas(const std::string& s) { return std::count(s.begin(), s.end(), '\n'); }

const char* const kCabecalhoIngressos =
    "TP_ING\tNR_SEQ_ING\tDT_ING\tNR_INI_ING\tNR_FIM_ING\tIN_SIT_ING\tQT_ING\tNR_GUIA_ING\tVL_ING\tPC_ISS_ING\t"
    "VL_ISS_ING\tDC_OBS_ING\n";

TEST(TicketCli, BothKindsIncludedListedWithTheirTotalsAndDeleted) {
    Cli cli;
    // An H row has no price, so its VL_ING, PC_ISS_ING and VL_ISS_ING come out empty in the
    // listing.
    auto r = cli.bilhete("incluir", {"TP_ING=H", "DT_ING=1", "NR_INI_ING=1", "NR_FIM_ING=500", "QT_ING=500",
                                     "NR_GUIA_ING=77"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Ingresso Chancelado incluído: sequência 1\n");
    // 100 tickets of 10,00 at rate 5 with the month's 40% reduction: base
    // 600,00 and ISS 30,00. The fields are typed in the grid's order.
    r = cli.bilhete("incluir", {"VL_ING=10,00", "TP_ING=c", "DT_ING=15", "NR_INI_ING=1", "NR_FIM_ING=100",
                                "IN_SIT_ING=t", "QT_ING=100", "DC_OBS_ING= sessao das 20h "});
    // The arithmetic: 100 × 10,00 = 1.000,00; 40% off leaves 600,00; 5% of that is 30,00.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Ingresso Consumido incluído: sequência 2\n");

    r = cli.bilhete("listar");
    ASSERT_EQ(r.status, 0) << r.err;
    // Sequence numbers count across both types (1, then 2). Lower-case c and t are listed as C and
    // T, and the observation is trimmed and upper-cased. Only the C row feeds the totals.
    EXPECT_EQ(r.out, std::string(kCabecalhoIngressos) +
                         "H\t1\t01/06/2006\t1\t500\t\t500\t77\t\t\t\t\n"
                         "C\t2\t15/06/2006\t1\t100\tT\t100\t\t10,00\t5\t30,00\tSESSAO DAS 20H\n"
                         "Total da Base de Cálculo R$\t600,00\tTotal de Imposto Devido  R$\t30,00\n");

    // The type names the view: the consumed ticket is not an authorised one.
    r = cli.bilhete("excluir", {"--tipo", "H", "--sequencia", "2", "--sim"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zim-cli: Erro: Ingresso Chancelado não encontrado: sequência 2\n");
    // Without --sim, the command only asks for confirmation and exits 1; the row stays, which is
    // why the next call can delete it.
    r = cli.bilhete("excluir", {"--tipo", "C", "--sequencia", "2"});
    EXPECT_EQ(r.status, 1) << "deleting asks first";
    EXPECT_NE(r.err.find("Confirma a exclusão do registro selecionado?"), std::string::npos) << r.err;
    r = cli.bilhete("excluir", {"--tipo", "C", "--sequencia", "2", "--sim"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Ingresso Consumido excluído.\n");
    // After the deletion, row 1 keeps its number and both totals drop to 0,00.
    EXPECT_EQ(cli.bilhete("listar").out, std::string(kCabecalhoIngressos) +
                                             "H\t1\t01/06/2006\t1\t500\t\t500\t77\t\t\t\t\n"
                                             "Total da Base de Cálculo R$\t0,00\tTotal de Imposto Devido  R$\t0,00\n");
}

TEST(TicketCli, RefusalsPrintTheRuleAndStoreNothing) {
    Cli cli;
    // Shared date and numbering 1 to 50, so each case below breaks exactly one rule.
    const std::vector<std::string> lote = {"DT_ING=15", "NR_INI_ING=1", "NR_FIM_ING=50"};
    auto com = [&lote](std::vector<std::string> mais) {
        mais.insert(mais.begin(), lote.begin(), lote.end());
        return mais;
    };
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // The cases in order: C without a situation; quantity 51 against the 50 numbers from 1 to 50;
    // C without a price; H without NR_GUIA_ING; final 9 below initial 10.
    const std::vector<Case> cases = {
        {com({"TP_ING=C", "QT_ING=50", "VL_ING=1"}), "Situação de ingresso inválida!"},
        {com({"TP_ING=C", "IN_SIT_ING=T", "QT_ING=51", "VL_ING=1"}),
         "A Quantidade de Ingresso não pode ser maior que o intervalo da numeração!"},
        {com({"TP_ING=C", "IN_SIT_ING=T", "QT_ING=50"}), "O Preço de Ingresso deve ser maior que zero!"},
        {com({"TP_ING=H", "QT_ING=50"}), "O número da autorização deve ser preenchido!"},
        {{"TP_ING=H", "DT_ING=3", "NR_INI_ING=10", "NR_FIM_ING=9", "QT_ING=1", "NR_GUIA_ING=1"},
         "O Número Final deve ser maior que o Número Inicial!"},
    };
    for (const Case& c : cases) {
        auto r = cli.bilhete("incluir", c.words);
        EXPECT_EQ(r.status, 1) << c.message;
        // stderr must be exactly the prefixed message, so no warning may come before it.
        EXPECT_EQ(r.err, std::string("zim-cli: Erro: ") + c.message + "\n");
    }
    // A day the month does not have is told as the grid tells it, and the
    // row is then refused without one.
    auto r = cli.bilhete("incluir", {"TP_ING=C", "DT_ING=31", "NR_INI_ING=1", "NR_FIM_ING=1", "IN_SIT_ING=T",
                                     "QT_ING=1", "VL_ING=1"});
    EXPECT_EQ(r.status, 1);
    // The warning and the error come as two prefixed lines, in that order.
    EXPECT_EQ(r.err, "zim-cli: Aviso: Dia inválido!\nzim-cli: Erro: O Dia deve ser preenchido!\n");
    // Two lines means only the header and the totals, so none of the refused rows was stored.
    EXPECT_EQ(linhas(cli.bilhete("listar").out), 2) << "header and totals only";

    // Command lines the command does not understand.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"DT_ING=1"},                                   // no TP_ING
             {"TP_ING=X", "DT_ING=1"},                       // no such view
             {"TP_ING=C", "NR_GUIA_ING=1"},                  // a field of the other grid
             {"TP_ING=C", "PC_ISS_ING=2"},                   // the rate is not typed
             {"TP_ING=C", "QT_ING=1", "QT_ING=2"},           // one field, two values
             {"TP_ING=H", "--numero", "1"}}) {               // an option of another command
        EXPECT_EQ(cli.bilhete("incluir", words).status, 2) << words.back();
    }
    // A non-numeric sequence and an unknown type are both usage errors.
    EXPECT_EQ(cli.bilhete("excluir", {"--tipo", "C", "--sequencia", "um", "--sim"}).status, 2);
    EXPECT_EQ(cli.bilhete("excluir", {"--tipo", "Z", "--sequencia", "1", "--sim"}).status, 2);
}

const char* const kCabecalhoDocumentos =
    "NR_SEQ_DOC\tDT_EMIS_DOC\tTP_DOC\tTP_SERIE_DOC\tNR_DOC\tVL_DOC\tNR_SERV_DOC\tVL_BASE_DOC\tPC_ISS_RET\t"
    "VL_ISS_RET\tCD_CNPJ_CPF_PRES\tSG_ESTADO_DOC\tNM_MUNI_DOC\tDC_OBS_DOC\n";
// Expected as the whole stderr of a document listing; compared exactly further down.
const char* const kNotaDoCalculo =
    "zim-cli: Informação: Quando houver serviço tomado de prestador optante pelo Simples Nacional, desconsidere o "
    "cálculo do imposto realizado automaticamente pelo sistema.\n";

TEST(DocumentCli, IncludedWithItsRetentionListedWithTheTotalsAndDeleted) {
    Cli cli;
    // The month's row of documents of services taken, deleted (as "Excluir"
    // of the documents sub-tab does), is declared again as the sub-tab does.
    Database(cli.dir.str() + "/DB_ZIM/zim.db", false).run("DELETE FROM dado_fiscal WHERE TP_DF = 'D'");
    // 1.000,00 with the collection code 90010 (rate 5) on a base of 333,33:
    // 16,6665 retained, cut to 16,66.
    auto r = cli.documento("incluir", {"DT_EMIS_DOC=10", "TP_DOC=nfs", "TP_SERIE_DOC=A", "NR_DOC=15",
                                       "VL_DOC=1.000,00", "NR_SERV_DOC=90010", "VL_BASE_DOC=333,33",
                                       "CD_CNPJ_CPF_PRES=11444777000161", "SG_ESTADO_DOC=ZR", "NM_MUNI_DOC=ÁGUA ROXA"});
    // A base different from the document value only warns; the include still succeeds with status
    // 0.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Documento Recebido incluído: sequência 1\n");
    EXPECT_NE(r.err.find("zim-cli: Aviso: Valor da base de cálculo está diferente do valor do documento."),
              std::string::npos)
        << r.err;
    // A receipt without number nor retention.
    r = cli.documento("incluir", {"DT_EMIS_DOC=11", "TP_DOC=R", "VL_DOC=50", "CD_CNPJ_CPF_PRES=MESMO CNPJ/CPF",
                                  "SG_ESTADO_DOC=ZR", "NM_MUNI_DOC=ÁGUA ROXA", "--silencioso"});
    // With --silencioso, stderr stays empty. The receipt R has no number, service or base.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    r = cli.documento("listar");
    ASSERT_EQ(r.status, 0) << r.err;
    // Only row 1 counts toward the totals: base 333,33 and ISS 16,66. The receipt shows base 0,00
    // at rate 0. This totals line has a single space before "R$", unlike the ticket one.
    EXPECT_EQ(r.out, std::string(kCabecalhoDocumentos) +
                         "1\t10/06/2006\tNFS\tA\t15\t1.000,00\t90010\t333,33\t5\t16,66\t11444777000161\tZR\tÁGUA ROXA\t\n"
                         "2\t11/06/2006\tR\t\t\t50,00\t\t0,00\t0\t0,00\tMESMO CNPJ/CPF\tZR\tÁGUA ROXA\t\n"
                         "Total da Base de Cálculo R$\t333,33\tTotal de Imposto Devido R$\t16,66\n");
    EXPECT_EQ(r.err, kNotaDoCalculo);

    r = cli.documento("excluir", {"--sequencia", "1", "--sim"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Documento Recebido excluído.\n");
    r = cli.documento("listar");
    // Three lines: the header, the receipt row, and the totals.
    EXPECT_EQ(linhas(r.out), 3) << r.out;
    EXPECT_NE(r.out.find("Total da Base de Cálculo R$\t0,00\tTotal de Imposto Devido R$\t0,00\n"), std::string::npos);
}

TEST(DocumentCli, RefusalsPrintTheRuleAndStoreNothing) {
    Cli cli;
    // A complete FAT document with no provider, so each case adds only the field it tests.
    const std::vector<std::string> documento = {"DT_EMIS_DOC=10", "TP_DOC=FAT", "NR_DOC=1", "VL_DOC=100",
                                                "SG_ESTADO_DOC=ZR", "NM_MUNI_DOC=ÁGUA ROXA"};
    const std::string prestador = "CD_CNPJ_CPF_PRES=11444777000161";
    auto com = [&documento](std::vector<std::string> mais) {
        mais.insert(mais.begin(), documento.begin(), documento.end());
        return mais;
    };
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // Refusals covered: unknown codes, a service code that is not a collection code, a base
    // without a collection code, and a provider equal to the declarant.
    const std::vector<Case> cases = {
        {com({prestador, "NR_SERV_DOC=99999"}), "Código de Recolhimento inválido!"},
        // A service code that is not a collection code.
        {com({prestador, "NR_SERV_DOC=12021"}), "Código de Recolhimento inválido!"},
        {com({prestador, "VL_BASE_DOC=100"}),
         "A base de cálculo somente deve ser maior que zero quando houver um código de recolhimento selecionado!"},
        {com({"CD_CNPJ_CPF_PRES=11222333000181"}),
         "O CNPJ/CPF do Prestador deve ser diferente do CNPJ/CPF do Declarante!"},
    };
    for (const Case& c : cases) {
        auto r = cli.documento("incluir", c.words);
        EXPECT_EQ(r.status, 1) << c.message;
        // Uses ends_with because warnings may come first; only the final error line is fixed.
        EXPECT_TRUE(r.err.ends_with(std::string("zim-cli: Erro: ") + c.message + "\n")) << r.err;
    }
    EXPECT_EQ(linhas(cli.documento("listar").out), 2) << "header and totals only";

    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"VL_DOC=1", "VL_ISS_RET=1"},                   // calculated
             {"VL_DOC=1", "NR_SEQ_DOC=3"},                   // numbered by the store
             {"VL_DOC=1", "--servico", "0"}}) {              // the month's documents have no service option
        EXPECT_EQ(cli.documento("incluir", words).status, 2) << words.back();
    }
    // A sequence of 0, or no sequence at all, is a usage error.
    EXPECT_EQ(cli.documento("excluir", {"--sequencia", "0", "--sim"}).status, 2);
    EXPECT_EQ(cli.documento("excluir", {"--sim"}).status, 2);
}

}  // namespace
}  // namespace zim
