// zim-cli's deduction commands, run as the accountant runs them: each goes
// through the deductions dialog's steps, so the invoice keeps its total.
#include <gtest/gtest.h>

#include "store/database.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace zim {
namespace {

using test::runProgram;

// A declarant with the month 04/2006 of service 17141 and its invoices NFS A
// 1 (of the 10th, 1.000,00, taker named), 2 (cancelled) and 3 (no taker).
struct Cli {
    // Sets up through the binary what the dialog needs, a declarant and its open month, then
    // writes the three invoices straight into the store, skipping the invoice grid's checks; each
    // is 1.000,00 at rate 5, emitted on 2006-04-10.
    Cli() {
        const auto r1 = (*this)({"declarante", "incluir", "TP_DEC=1", "CD_CNPJ_CPF_DEC=11222333000181",
                                 "CD_CCM_DEC=12345679", "NM_RZSOC_DEC=EMPRESA", "CD_LOGR_DEC=RUA", "NM_LOGR_DEC=X",
                                 "NR_LOGR_DEC=10", "NM_BAIR_DEC=CENTRO", "CD_CEP_DEC=01001000", "NR_SERV=17141"});
        const auto r2 = (*this)({"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "04/2006"});
        // Summing the two statuses lets one check cover both runs and print both error texts when
        // either fails.
        EXPECT_EQ(r1.status + r2.status, 0) << r1.err << r2.err;
        // Invoice 1 has a taker, 2 has situation C and no taker, 3 has situation T and no taker;
        // the later tests use 2 for the cancelled refusal and 3 for the taker warning.
        for (auto [nr, situacao, tomador] : {std::tuple{1, "T", Value("45997418000153")}, std::tuple{2, "C", Value()},
                                             std::tuple{3, "T", Value()}})
            db().run("INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, "
                     "NR_SERV, IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM, CD_CNPJ_CPF_TOM, SG_ESTADO_NF, "
                     "NM_MUNI_NF, DC_OBS_NF) VALUES ('11222333000181', '12345679', 'NFS', 'A', ?, '2006-04-01', 'N', "
                     "'17141', ?, '2006-04-10', 1000, 5, 0, ?, 'SP', 'CAMPINAS', 'X')",
                     {nr, situacao, tomador});
    }
    // Every run of one Cli points ZIM_DIR at the same temporary folder, with a trailing slash, so
    // all commands of a test share one store.
    test::ProgramRun operator()(std::vector<std::string> args) {
        return runProgram(ZIM_CLI, args, {{"ZIM_DIR", dir.str() + "/"}});
    }
    // `deducao <sub>` on invoice `nota`, with more arguments.
    test::ProgramRun deducao(const std::string& sub, int nota, std::vector<std::string> mais) {
        // The CNPJ is typed with its mask and the type and series in lower case, so every
        // deduction test also depends on the command taking those forms.
        std::vector<std::string> args = {"deducao", sub,      "--cnpj",    "11.222.333/0001-81", "--ccm", "12345679",
                                         "--mes",   "04/2006", "--servico", "17141",              "--tipo", "nfs",
                                         "--serie", "a",       "--numero",  std::to_string(nota)};
        args.insert(args.end(), mais.begin(), mais.end());
        return (*this)(args);
    }
    Database& db() {
        // Opened on first use, which comes after the constructor's two CLI runs, and then kept
        // open while later runs of the binary write the same file.
        if (!db_) db_ = std::make_unique<Database>(dir.str() + "/DB_ZIM/zim.db", false);
        return *db_;
    }
    long long deducoes() { return db().scalar("SELECT count(*) FROM deducao").asInt(); }
    // VL_DED_NF is the invoice's stored deduction total, which the tests compare with the sum of
    // its accepted deductions.
    double vlDedNf(int nota) { return db().scalar("SELECT VL_DED_NF FROM nf_emitida WHERE NR_NF = ?", {nota}).asDouble(); }

    // Declared before db_, so db_ is destroyed first and the store is closed before dir's
    // destructor runs.
    test::TempDir dir;

private:
    std::unique_ptr<Database> db_;
};

// A subcontracting deduction of 600,00 from a 1.000,00 document dated 05/04/2006, before the
// invoice's 10th, with its CNPJ in masked form.
const std::vector<std::string> kSubempreitada = {
    "TP_DED=E",      "NM_RZSOC_DED=construtora alfa", "CD_CNPJ_CPF_DED=11.444.777/0001-61", "DT_EMIS_DED=05/04/2006",
    "NR_DOC_DED=15", "VL_DOC_DED=1.000,00",            "VL_DED=600,00", "SG_ESTADO_DED=SP", "NM_MUNI_DED=CAMPINAS"};

// The base arguments with fields changed (or added when not there) and options added.
std::vector<std::string> trocando(std::vector<std::string> base, const std::vector<std::string>& trocas) {
    for (const std::string& t : trocas) {
        // Keeping the '=' stops a name from matching a longer name that starts with it; for an
        // option such as "--sim", find gives npos, npos + 1 wraps to 0 and campo is empty.
        const std::string campo = t.substr(0, t.find('=') + 1);
        bool trocado = false;
        for (auto& a : base)
            if (t.rfind("--", 0) != 0 && a.rfind(campo, 0) == 0) a = t, trocado = true;
        // A field not in the base, and every option, goes at the end.
        if (!trocado) base.push_back(t);
    }
    return base;
}

TEST(DeductionCli, IncludeListAndDeleteRunTheDialogsStepsAndKeepTheInvoiceTotal) {
    Cli cli;
    auto r = cli.deducao("incluir", 1, kSubempreitada);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Dedução incluída. Valor total de deduções: R$ 600,00\n");
    EXPECT_EQ(cli.vlDedNf(1), 600.0);

    // The materials note of the same day and number is the same document.
    const auto materiais = trocando(kSubempreitada, {"TP_DED=M", "NM_RZSOC_DED=loja", "CD_CNPJ_CPF_DED=22233344000183"});
    // Same number 15 and date as the first deduction, so the two are summed against the document's
    // 1.000,00: 600 + 600 = 1.200 is over and refused.
    r = cli.deducao("incluir", 1, materiais);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("A soma das deduções da Nota de dedução subempreitadas número 15 e Nota de dedução materiais "
                         "número 15 não pode ser maior que o valor da Nota de dedução."),
              std::string::npos)
        << r.err;
    // 600 + 400 = 1.000 equals the document's value and is taken; the invoice's deduction total
    // reaches its own value of 1.000.
    r = cli.deducao("incluir", 1, trocando(materiais, {"VL_DED=400,00"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli.vlDedNf(1), 1000.0);

    r = cli.deducao("listar", 1, {});
    EXPECT_EQ(r.status, 0) << r.err;
    // Names come out upper-cased and the CNPJ as digits alone, whatever was typed.
    EXPECT_EQ(r.out,
              "Tipo\tRazão Social\tCNPJ / CPF\tData de Emissão\tNº da Nota Fiscal\tValor da Nota\tValor da "
              "Dedução\tEstado\tMunicípio\n"
              "E\tCONSTRUTORA ALFA\t11444777000161\t05/04/2006\t15\t1.000,00\t600,00\tSP\tCAMPINAS\n"
              "M\tLOJA\t22233344000183\t05/04/2006\t15\t1.000,00\t400,00\tSP\tCAMPINAS\n"
              "Valor total de deduções: R$\t1.000,00\n");

    // Deleting asks first.
    const std::vector<std::string> qual = {"TP_DED=M", "CD_CNPJ_CPF_DED=22233344000183", "NR_DOC_DED=15"};
    // Type, CNPJ and number pick the materials deduction; without --sim the question is printed,
    // the status is 1 and both rows stay.
    r = cli.deducao("excluir", 1, qual);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Confirma a exclusão da nota de dedução selecionada?"), std::string::npos) << r.err;
    EXPECT_EQ(cli.deducoes(), 2);
    r = cli.deducao("excluir", 1, trocando(qual, {"--sim"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Dedução excluída. Valor total de deduções: R$ 600,00\n");
    EXPECT_EQ(cli.deducoes(), 1);
    EXPECT_EQ(cli.vlDedNf(1), 600.0);
}

TEST(DeductionCli, RefusalsPrintTheMessageExitWithOneAndStoreNothing) {
    Cli cli;
    ASSERT_EQ(cli.deducao("incluir", 1, kSubempreitada).status, 0);
    struct Caso {
        int nota;
        std::vector<std::string> trocas;
        std::string mensagem;
    };
    // Worked values: 600 stored + 400,01 = 1.000,01, over the invoice's 1.000; the 11th is after
    // the invoice's 10th; number 15 with the stored CNPJ repeats a document whatever the date;
    // invoice 2 is the cancelled one and 4 was never inserted.
    const Caso casos[] = {
        {1,
         {"NR_DOC_DED=16", "CD_CNPJ_CPF_DED=22233344000183", "VL_DED=400,01"},
         "O valor total das deduções não pode ultrapassar o valor da nota fiscal que está sendo deduzida.\nAlterar o "
         "valor de dedução da(s) nota(s) de dedução"},
        {1, {"NR_DOC_DED=16", "DT_EMIS_DED=11/04/2006"},
         "Data da nota de dedução está superior à data de emissão da nota fiscal!"},
        {1, {"DT_EMIS_DED=01/04/2006"}, "Já existe uma Nota de dedução com este número e CNPJ ou CPF declarada!"},
        {2, {"NR_DOC_DED=16"}, "Nota Fiscal cancelada não permite deduções!"},
        {4, {}, "Nota Fiscal não encontrada: NFS série A número 4"},
        {1, {"DT_EMIS_DED=2006-04-05"}, "O campo DT_EMIS_DED deve ser uma data dd/mm/aaaa: 2006-04-05"},
        {1, {"VL_DED=12.5"}, "O campo VL_DED deve ser um valor como 1.000,00 ou 1000,00: 12.5"},
        {1, {"TP_DED=X"}, "Informe o tipo da dedução: TP_DED=E (subempreitadas) ou TP_DED=M (materiais)"},
    };
    // Every case runs on the store left by the first inclusion, so one deduction and a total of
    // 600 after each prove the refusal stored nothing.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        const auto r = cli.deducao("incluir", c.nota, trocando(kSubempreitada, c.trocas));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << r.err;
        EXPECT_EQ(cli.deducoes(), 1);
        EXPECT_EQ(cli.vlDedNf(1), 600.0);
    }
    // An option incluir doesn't take is a usage error, status 2, not a refusal with status 1.
    EXPECT_EQ(cli.deducao("incluir", 1, {"--sim", "TP_DED=E"}).status, 2) << "incluir asks nothing";
    // A field the dialog does not have is a mistyped command line.
    for (const char* campo : {"VL_TOT_DED=1", "vl_ded=1"}) {
        const auto r = cli.deducao("incluir", 1, trocando(kSubempreitada, {campo}));
        EXPECT_EQ(r.status, 2) << campo;
        EXPECT_NE(r.err.find("campo desconhecido em deducao"), std::string::npos) << r.err;
    }
    EXPECT_EQ(cli.deducoes(), 1);
}

// The invoice is stored again in normal mode when the dialog closes: its
// warnings are printed, unless --silencioso is given.
TEST(DeductionCli, TheInvoicesWarningsArePrintedUnlessSilenced) {
    Cli cli;
    // Invoice 3 has no taker, so the warning goes to standard error while the status stays 0 and
    // the deduction is stored.
    auto r = cli.deducao("incluir", 3, kSubempreitada);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zim-cli: Aviso: O CNPJ/CPF do Tomador deve ser preenchido!"), std::string::npos) << r.err;
    EXPECT_EQ(cli.vlDedNf(3), 600.0);
    // A second document, 16, of 6,00 adds to the first: 600 + 6 = 606; --silencioso leaves
    // standard error empty.
    r = cli.deducao("incluir", 3, trocando(kSubempreitada, {"NR_DOC_DED=16", "VL_DED=6,00", "--silencioso"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(cli.vlDedNf(3), 606.0);
}

}  // namespace
}  // namespace zim
