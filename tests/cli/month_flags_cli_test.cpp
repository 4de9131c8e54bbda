// The boxes of a declared service and the municipality proposed in its own
// state, reached from zim-cli as the fiscal tab and the grids reach them.
#include <gtest/gtest.h>

#include "store/database.h"
#include "support/cli_folder.h"

namespace zim {
namespace {

struct Cli : test::CliNaPasta {
    // The test fails at once if the declarant and month 06/2006 can't be set up.
    Cli() { EXPECT_TRUE(empresaComMes("06/2006")); }
    // Runs mes marcar for the fixed declarant and month; the service, if any, is chosen in rest.
    test::ProgramRun marca(std::vector<std::string> rest) {
        std::vector<std::string> args = {"mes", "marcar", "--cnpj", "11222333000181", "--ccm", "12345679",
                                         "--mes", "06/2006"};
        args.insert(args.end(), rest.begin(), rest.end());
        return (*this)(args);
    }
    test::ProgramRun nota(std::vector<std::string> campos) {
        std::vector<std::string> args = {"nota", "incluir", "--cnpj", "11222333000181", "--ccm", "12345679",
                                         "--mes", "06/2006", "--servico", "01011"};
        args.insert(args.end(), campos.begin(), campos.end());
        return (*this)(args);
    }
    // IN_MOV_DF, IN_REG_ESTIM and IN_DISP_DOC of a declared service, as stored.
    std::string indicadores(const std::string& tpDf, const std::string& servico) {
        // Opened anew on each call, after the command's run, so it reads what was stored.
        Database db(dir.str() + "/DB_ZIM/zim.db", false);
        // IFNULL turns an unset box into '-', so each box keeps its place in the joined string:
        // movement, estimate, documents.
        auto st = db.prepared(
            "SELECT IFNULL(IN_MOV_DF, '-') || IFNULL(IN_REG_ESTIM, '-') || IFNULL(IN_DISP_DOC, '-') FROM "
            "dado_fiscal WHERE TP_DF = ? AND NR_SERV = ?");
        st->bind(1, tpDf);
        st->bind(2, servico);
        // "sem linha" when the service has no row in dado_fiscal.
        return st->step() ? st->column(0).asString() : "sem linha";
    }
};

TEST(MonthFlagsCli, TheBoxesOfADeclaredServiceAreStoredTogetherOrNotAtAll) {
    Cli cli;
    // IN_MOV_DF isn't given here, so its stored state is read first and the expected output reuses
    // it.
    const std::string antes = cli.indicadores("N", "01011");
    auto r = cli.marca({"--servico", "01011", "IN_REG_ESTIM=S", "IN_DISP_DOC=S"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Serviço N/01011 em 06/2006: IN_MOV_DF=" + antes.substr(0, 1) + " IN_REG_ESTIM=S IN_DISP_DOC=S\n");
    EXPECT_EQ(cli.indicadores("N", "01011").substr(1), "SS");

    // No movement asks first; unanswered, nothing of the command is stored.
    r = cli.marca({"--servico", "01011", "IN_MOV_DF=S", "IN_DISP_DOC=N"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("não houve movimentação econômica"), std::string::npos) << r.err;
    // Unanswered, the question leaves even IN_DISP_DOC=N unstored: the last two boxes stay "SS".
    EXPECT_EQ(cli.indicadores("N", "01011").substr(1), "SS");
    r = cli.marca({"--servico", "01011", "IN_MOV_DF=S", "IN_DISP_DOC=N", "--sim"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli.indicadores("N", "01011"), "SSN");

    // With an invoice in the service, no movement is refused.
    ASSERT_EQ(cli.marca({"--servico", "01011", "IN_MOV_DF=N"}).status, 0);
    ASSERT_EQ(cli.nota({"DT_EMIS_NF=15", "TP_NF=NFS", "TP_SERIE_NF=A", "NR_NF=1", "IN_SIT_NF=T", "VL_NF=100,00",
                        "CD_CNPJ_CPF_TOM=11444777000161", "SG_ESTADO_NF=ZR", "NM_MUNI_NF=ÁGUA ROXA"})
                  .status,
              0);
    // With an invoice stored, IN_MOV_DF=S is refused even with --sim, and IN_REG_ESTIM=N from the
    // same command is not stored: the boxes stay NSN.
    r = cli.marca({"--servico", "01011", "IN_REG_ESTIM=N", "IN_MOV_DF=S", "--sim"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Já existem movimentos para este serviço!"), std::string::npos) << r.err;
    EXPECT_EQ(cli.indicadores("N", "01011"), "NSN");
}

TEST(MonthFlagsCli, TheDocumentsOfServicesTakenHaveOnlyNoMovement) {
    Cli cli;
    // Without --servico the command marks the document of services taken, stored with TP_DF D and
    // service 0.
    auto r = cli.marca({"IN_MOV_DF=S", "--sim"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli.indicadores("D", "0").substr(0, 1), "S");
    r = cli.marca({"IN_REG_ESTIM=S"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("IN_REG_ESTIM não se aplica"), std::string::npos) << r.err;

    struct Caso {
        std::vector<std::string> palavras;
        int status;
    };
    // Status 2 for a bad box value, a box marcar doesn't take and no box at all; 1 for a service
    // the month lacks.
    const Caso casos[] = {
        {{"IN_MOV_DF=X"}, 2},
        {{"IN_GUIMU_NF=S"}, 2},
        {{}, 2},
        {{"--servico", "99999", "IN_DISP_DOC=S"}, 1},
    };
    // PrintToString names the words of the failing case.
    for (const Caso& c : casos) EXPECT_EQ(cli.marca(c.palavras).status, c.status) << testing::PrintToString(c.palavras);
}

TEST(MonthFlagsCli, AnInvoiceInTheMunicipalitysOwnStateGetsItsName) {
    Cli cli;
    // SG_ESTADO_NF=ZR with no NM_MUNI_NF; the stored name is the one proposed for that state, ÁGUA
    // ROXA.
    auto r = cli.nota({"DT_EMIS_NF=15", "TP_NF=NFS", "TP_SERIE_NF=A", "NR_NF=7", "IN_SIT_NF=T", "VL_NF=100,00",
                       "CD_CNPJ_CPF_TOM=11444777000161", "SG_ESTADO_NF=ZR"});
    ASSERT_EQ(r.status, 0) << r.err;
    Database db(cli.dir.str() + "/DB_ZIM/zim.db", false);
    auto st = db.prepared("SELECT NM_MUNI_NF FROM nf_emitida WHERE NR_NF = 7");
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->column(0).asString(), "ÁGUA ROXA");
}

}  // namespace
}  // namespace zim
