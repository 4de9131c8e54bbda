// zim-cli's special regimes and invoice complements, run as the accountant
// runs them, one command after another on the same data folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/database.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace zim {
namespace {

// Digits-only CNPJ and CCM used both by SetUp's rows and by every command line in this file, so
// the CLI finds the declarant those rows were written for.
const std::string kCnpj = "11222333000181", kCcm = "12345679";

// A declarant with the month 04/2006 and its services 01011 and 04031 (the
// latter with partial exemption), written before zim-cli runs on the folder.
class RegimeCli : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each TEST_F, so each test starts from this same month
    // with both services declared.
    void SetUp() override {
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no command runs
        // without the reference update.
        ASSERT_TRUE(w.updateReference());
        // Both services are declared for 04/2006 with the same "N" argument. The test bodies treat
        // 04031 as the one that takes PC_ISEN_ISS and 01011 as the one that refuses it.
        for (const char* servico : {"01011", "04031"})
            w.ensureDeclaredService(kCnpj, kCcm, "04/2006", "N", servico);
    }

    // The argument list is the fixed command words followed by one step's words. ZIM_DIR is given
    // with a trailing "/", and it is the only thing that ties the binary to this fixture's folder.
    test::ProgramRun cli(const std::vector<std::string>& comando, const std::vector<std::string>& resto) {
        std::vector<std::string> args = comando;
        args.insert(args.end(), resto.begin(), resto.end());
        return test::runProgram(ZIM_CLI, args, {{"ZIM_DIR", w.dir.str() + "/"}});
    }

    // Reads back what the separate zim-cli processes actually stored, as text, so checks compare
    // plain strings.
    std::string scalar(const std::string& sql) { return w.dtm->DBZIM.scalar(sql).asString(); }

    // Each step holds the words added after the command, the expected exit status, the exact
    // stdout, and a text that stderr must contain. An empty err accepts any stderr, because
    // find("") returns 0.
    struct Passo {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // exact standard output; a text standard error must hold
    };
    // Steps run in table order against the same folder, so each step sees what the earlier ones
    // stored or refused.
    void executa(const std::vector<std::string>& comando, const std::vector<Passo>& passos) {
        for (const Passo& p : passos) {
            std::string linha;
            for (const auto& a : p.args) linha += a + " ";
            // Labels any failure with the step's words (each followed by a space), so a failing
            // row in a long table can be found.
            SCOPED_TRACE(linha);
            const test::ProgramRun r = cli(comando, p.args);
            EXPECT_EQ(r.status, p.status) << r.err;
            // For status 2 (a command line not understood), stdout is not compared; only the
            // status and the stderr text are checked.
            if (p.status != 2) {
                EXPECT_EQ(r.out, p.out);
            }
            EXPECT_NE(r.err.find(p.err), std::string::npos) << r.err;
        }
    }

    test::ZimWorld w;
};

// The first table stores a row and then throws refusals at it; the query after it proves none of
// them changed the row.
TEST_F(RegimeCli, RegimeDefinirRunsTheDialogsConfirmation) {
    // The service number is not part of these words; it is the first word of each step.
    const std::vector<std::string> servico = {"regime",  "definir", "--cnpj",    kCnpj,  "--ccm",
                                              kCcm,      "--mes",   "04/2006",   "--servico"};
    // Detail fields follow their flag. DC_PROC_ECF is printed here because IN_REG_ECF=S, while the
    // later line with IN_REG_ECF=N drops it and prints the CCM_CENTRA details instead.
    const std::string linha = "Serviço 04031 em 04/2006:\tIN_REG_CONS_NF=N\tIN_REG_ECF=S\tDC_PROC_ECF=12/2006, 13/2006"
                              "\tIN_REG_CCM_CENTRA=N\tIN_REG_AUT=N\tPC_ISEN_ISS=30\n";
    // Status 1 marks a rule refusal, including a lower-case value such as "s". Status 2 marks a
    // malformed line: an unknown or lower-case field name, or a word without "=".
    executa(servico, {
        {{"04031", "IN_REG_ECF=S", "DC_PROC_ECF=12/2006, 13/2006", "PC_ISEN_ISS=30"}, 0, linha, ""},
        // Nothing given: the stored row is confirmed as it is.
        {{"04031"}, 0, linha, ""},
        {{"04031", "IN_REG_CCM_CENTRA=S", "DC_PROC_CCM_CENTRA=5"}, 1, "",
         "Aviso: Número do CCM centralizador CCM Centralizador para Recolhimento deve ser preenchido"},
        {{"04031", "IN_REG_CCM_CENTRA=S", "DC_PROC_CCM_CENTRA=5", "CD_CCM_CENTRA=1.234.567.8"}, 1, "",
         "Aviso: CCM inválido."},
        {{"04031", "IN_REG_AUT=S"}, 1, "",
         "Número(s) do(s) Regime(s) Emissão de Nota Fiscal conjugada Estadual/Municipal diferente  deve ser "
         "preenchido"},
        {{"04031", "PC_ISEN_ISS=101"}, 1, "",
         "Erro: Percentual de redução não pode ser maior que 100 (cem) nem menor que 0 (zero)!"},
        {{"04031", "PC_ISEN_ISS=3,5"}, 1, "", "Erro: '3,5' não é um número inteiro válido."},
        {{"01011", "PC_ISEN_ISS=5"}, 1, "", "não tem isenção parcial neste mês: PC_ISEN_ISS não pode ser informado"},
        {{"04031", "DC_PROC_CONS_NF=7"}, 1, "", "DC_PROC_CONS_NF só pode ser informado com IN_REG_CONS_NF=S"},
        {{"04031", "IN_REG_ECF=s"}, 1, "", "IN_REG_ECF deve ser S ou N"},
        {{"04031", "NR_SERV=01011"}, 2, "", "campo desconhecido em dado_fiscal_regime: NR_SERV"},
        {{"04031", "in_reg_ecf=S"}, 2, "", "campo desconhecido em dado_fiscal_regime: in_reg_ecf"},
        {{"04031", "IN_REG_ECF"}, 2, "", "use CAMPO=valor"},
        {{"09999"}, 1, "", "Serviço 09999 não declarado no mês 04/2006"},
    });
    // "1SN30.0" decodes as one row, IN_REG_ECF S, IN_REG_CCM_CENTRA N, and PC_ISEN_ISS 30.0, which
    // are exactly the first step's values; the percentage comes back with ".0".
    EXPECT_EQ(scalar("SELECT count(*) || IN_REG_ECF || IN_REG_CCM_CENTRA || PC_ISEN_ISS FROM dado_fiscal_regime"),
              "1SN30.0")
        << "the refused commands stored nothing";

    executa(servico, {
        {{"04031", "IN_REG_ECF=N", "IN_REG_CCM_CENTRA=S", "DC_PROC_CCM_CENTRA=8/2006", "CD_CCM_CENTRA=1.234.567.9"}, 0,
         "Serviço 04031 em 04/2006:\tIN_REG_CONS_NF=N\tIN_REG_ECF=N\tIN_REG_CCM_CENTRA=S\tDC_PROC_CCM_CENTRA=8/2006"
         "\tCD_CCM_CENTRA=12345679\tIN_REG_AUT=N\tPC_ISEN_ISS=30\n",
         ""},
        // Every regime unticked and the exemption emptied: the row goes.
        {{"04031", "IN_REG_CCM_CENTRA=N", "PC_ISEN_ISS="}, 0, "Serviço 04031 em 04/2006: sem regime especial\n", ""},
    });
    // The emptying step deleted the row rather than storing one with every flag N.
    EXPECT_EQ(scalar("SELECT count(*) FROM dado_fiscal_regime"), "0");
}

// Three invoices of 01011 in 04/2006; the UPDATE below gives each a different situation, so each
// reaches a different complement dialog.
TEST_F(RegimeCli, NotaComplementoAnswersEachDialogOfTheInvoice) {
    w.ensureInvoice(kCnpj, kCcm, "NFSS", "A", 100, "04/2006", "01011");
    w.ensureInvoice(kCnpj, kCcm, "NFFS", "-", 7, "04/2006", "01011");
    w.ensureInvoice(kCnpj, kCcm, "NFS", "A", 5, "04/2006", "01011");
    // Keys on NR_NF alone: 100 becomes E, 7 becomes I, and any other number (here 5) becomes T.
    // Number 5 later gets "Não existe complemento".
    w.dtm->DBZIM.run("UPDATE nf_emitida SET IN_SIT_NF = CASE NR_NF WHEN 100 THEN 'E' WHEN 7 THEN 'I' ELSE 'T' END");
    const std::vector<std::string> nota = {"nota",  "complemento", "--cnpj",  kCnpj,  "--ccm", kCcm,
                                           "--mes", "04/2006",     "--servico", "01011"};
    // Type and series are typed in lower case, yet the steps still find NFSS A 100, so the lookup
    // accepts either case.
    const std::vector<std::string> nfss = {"--tipo", "nfss", "--serie", "a", "--numero", "100"};
    const std::vector<std::string> nffs = {"--tipo", "NFFS", "--serie", "-", "--numero", "7"};
    // The first argument is taken by value, so the nfss and nffs selectors stay unchanged between
    // steps.
    auto com = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    executa(nota, {
        // The lost-invoice dialog stays open: nothing of it is stored, and the range dialog never comes.
        {com(nfss, {"NR_NF_FINAL=90", "DC_COMPL_NF=livro 2"}), 1, "",
         "Aviso: Número Final menor que o Número Inicial.\nzim-cli: Erro: Complemento não gravado (TfrmNFExtraviada)"},
        {com(nfss, {"NR_NF_FINAL=150", "DC_COMPL_NF=livro 2, fls. 3"}), 0,
         "Complemento E\tNR_NF_FINAL=150\tDC_COMPL_NF=LIVRO 2, FLS. 3\nComplemento NFSS\tNR_NF_FINAL=150\n",
         "Aviso: O preenchimento destes dados não desobriga a entrada do processo na Prefeitura!"},
        {com(nfss, {"TP_ISEN_NF=HIS"}), 1, "", "TP_ISEN_NF não se aplica aos complementos desta Nota Fiscal"},
        {com(nffs, {"TP_ISEN_NF=HIS", "DC_COMPL_NF=1234567890"}), 1, "", "Aviso: Número do Alvará incompleto"},
        {com(nffs, {"TP_ISEN_NF=HIS", "DC_COMPL_NF=1234/56789-01"}), 0,
         "Complemento I\tDC_COMPL_NF=12345678901\tTP_ISEN_NF=HIS\n", ""},
        {com(nffs, {"TP_ISEN_NF="}), 1, "",
         "Aviso: Situação da Nota Fiscal inválida!\nzim-cli: Erro: Objeto da Isenção não informado: o complemento foi "
         "excluído e a situação da Nota Fiscal deve ser escolhida de novo."},
        {{"--tipo", "NFS", "--serie", "A", "--numero", "5"}, 1, "", "Aviso: Não existe complemento para esta Nota Fiscal"},
        {{"--tipo", "NFS", "--serie", "A", "--numero", "6"}, 1, "",
         "Nota Fiscal não encontrada: tipo NFS, série A, número 6"},
        {{"--tipo", "NFS", "--serie", "A"}, 2, "", "informe --numero"},
    });
    EXPECT_EQ(scalar("SELECT group_concat(IN_COMPL_NF || ':' || ifnull(NR_NF_FINAL, ''), ' ') FROM nf_complemento"),
              "E:150 NFSS:150");
}

}  // namespace
}  // namespace zim
