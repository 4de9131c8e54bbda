// Amounts and texts typed into zim-cli at the edge of what their fields hold:
// two decimals and the field's width are taken; one more decimal or one more
// character is refused naming the field, and nothing is stored.
#include <gtest/gtest.h>

#include "store/database.h"
#include "support/cli_folder.h"
#include "support/earlier_layouts.h"

namespace zim {
namespace {

// Declarant and month options shared by every command in this file.
const std::vector<std::string> kMes = {"--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006"};

// The first argument is taken by value, so callers' vectors are not changed.
std::vector<std::string> comando(std::vector<std::string> inicio, const std::vector<std::string>& campos) {
    inicio.insert(inicio.end(), campos.begin(), campos.end());
    return inicio;
}

std::vector<std::string> noMes(const char* grupo, const char* sub, std::vector<std::string> mais) {
    std::vector<std::string> a = {grupo, sub};
    a.insert(a.end(), kMes.begin(), kMes.end());
    a.insert(a.end(), mais.begin(), mais.end());
    return a;
}

// The declarant with an invoice service (17141) and a ticket service
// (12021), its month 06/2006 open, and invoice NFS A 1 of 1.000,00.
struct Cli : test::CliNaPasta {
    // Invoice NR_NF=1 has to exist because the deducao cases attach to NFS A 1.
    Cli() {
        const auto d = (*this)({"declarante", "incluir", "TP_DEC=1", "CD_CNPJ_CPF_DEC=11222333000181",
                                "CD_CCM_DEC=12345679", "NM_RZSOC_DEC=EMPRESA", "CD_LOGR_DEC=RUA", "NM_LOGR_DEC=A",
                                "NR_LOGR_DEC=1", "NM_BAIR_DEC=B", "CD_CEP_DEC=01001000", "NR_SERV=17141",
                                "NR_SERV=12021"});
        const auto m = (*this)(noMes("mes", "abrir", {}));
        const auto n = (*this)(nota({"NR_NF=1"}));
        EXPECT_EQ(d.status + m.status + n.status, 0) << d.err << m.err << n.err;
    }
    // Starts from a complete invoice NFS A 2. A change replaces the default whose name before "="
    // matches, so VL_NF=12,345 replaces VL_NF=1.000,00. A change naming another field, such as
    // DC_OBS_NF, is appended. The second loop searches by exact text, so a change already placed
    // is not added twice.
    static std::vector<std::string> nota(const std::vector<std::string>& trocas) {
        std::vector<std::string> campos = {"DT_EMIS_NF=15", "TP_NF=NFS",  "TP_SERIE_NF=A",
                                           "NR_NF=2",       "IN_SIT_NF=T", "VL_NF=1.000,00"};
        for (const auto& t : trocas)
            for (auto& c : campos)
                if (c.substr(0, c.find('=')) == t.substr(0, t.find('='))) c = t;
        for (const auto& t : trocas)
            if (std::find(campos.begin(), campos.end(), t) == campos.end()) campos.push_back(t);
        return comando(noMes("nota", "incluir", {"--servico", "17141"}), campos);
    }
    // Snapshots every row through a direct connection to the folder's database, for the
    // before/after comparison.
    std::string rows() {
        Database db(dir.str() + "/DB_ZIM/zim.db", false);
        return test::rowsOf(db);
    }
};

TEST(TypedValuesCli, TwoDecimalsAndTheFieldsWidthAreTheLimit) {
    Cli cli;
    const auto documento = [](const std::vector<std::string>& campos) {
        return comando(noMes("documento", "incluir", {"DT_EMIS_DOC=10", "TP_DOC=NFS", "TP_SERIE_DOC=A",
                                                      "NR_DOC=15", "NR_SERV_DOC=90010",
                                                      "CD_CNPJ_CPF_PRES=11444777000161", "SG_ESTADO_DOC=ZR",
                                                      "NM_MUNI_DOC=ÁGUA ROXA"}),
                       campos);
    };
    const auto bilhete = [](const std::string& valor) {
        return comando(noMes("bilhete", "incluir", {"--servico", "12021"}),
                       {"TP_ING=C", "DT_ING=15", "NR_INI_ING=1", "NR_FIM_ING=100", "IN_SIT_ING=T", "QT_ING=100",
                        "VL_ING=" + valor});
    };
    const auto deducao = [](const std::string& valor) {
        return comando(noMes("deducao", "incluir",
                             {"--servico", "17141", "--tipo", "NFS", "--serie", "A", "--numero", "1"}),
                       {"TP_DED=E", "NM_RZSOC_DED=CONSTRUTORA ALFA", "CD_CNPJ_CPF_DED=11444777000161",
                        "DT_EMIS_DED=05/06/2006", "NR_DOC_DED=15", "VL_DOC_DED=1.000,00", "VL_DED=" + valor,
                        "SG_ESTADO_DED=SP", "NM_MUNI_DED=CAMPINAS"});
    };
    const auto duasCasas = [](const std::string& campo, const std::string& valor) {
        return "O campo " + campo + " aceita no máximo duas casas decimais: '" + valor + "'.";
    };
    struct Caso {
        std::vector<std::string> args;
        std::string recusa;  // empty: taken
    };
    // The refusals: a third decimal in any form (thousands separator included), a series of six
    // "Ç" over the width of 5, 201 characters of observation, and a reduction percentage with
    // three decimals.
    const Caso recusados[] = {
        {Cli::nota({"VL_NF=12,345"}), duasCasas("VL_NF", "12,345")},
        {Cli::nota({"VL_NF=0,001"}), duasCasas("VL_NF", "0,001")},
        {Cli::nota({"VL_NF=1.000,000"}), duasCasas("VL_NF", "1.000,000")},
        {Cli::nota({"VL_ISS_TOM=1,001"}), duasCasas("VL_ISS_TOM", "1,001")},
        {Cli::nota({"TP_SERIE_NF=" + std::string(32, 'A')}), "O campo TP_SERIE_NF aceita no máximo 5 caracteres."},
        {Cli::nota({"TP_SERIE_NF=ÇÇÇÇÇÇ"}), "O campo TP_SERIE_NF aceita no máximo 5 caracteres."},
        {Cli::nota({"DC_OBS_NF=" + std::string(201, 'X')}), "O campo DC_OBS_NF aceita no máximo 200 caracteres."},
        {documento({"VL_DOC=1,234"}), duasCasas("VL_DOC", "1,234")},
        {documento({"VL_DOC=1.000,00", "VL_BASE_DOC=333,333"}), duasCasas("VL_BASE_DOC", "333,333")},
        {bilhete("10,001"), duasCasas("VL_ING", "10,001")},
        {deducao("600,005"), duasCasas("VL_DED", "600,005")},
        {{"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "07/2006", "--regime", "M",
          "--reducao", "12,345"},
         "O percentual de redução aceita no máximo duas casas decimais: 12,345"},
    };
    // Taken before the refusals, so that any row a refused command might write would show up as a
    // difference.
    const std::string antes = cli.rows();
    for (const Caso& c : recusados) {
        SCOPED_TRACE(c.recusa);
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.recusa), std::string::npos) << r.err;
    }
    EXPECT_EQ(cli.rows(), antes) << "a refusal stores nothing";

    // At the limit, taken as typed.
    // Widths count characters: 200 "Ç" are 400 bytes.
    std::string obs;
    for (int i = 0; i < 200; ++i) obs += "Ç";
    // These run after the refusals, so NR_NF=2 can only come from this step.
    for (const auto& args : {Cli::nota({"VL_NF=12,34", "TP_SERIE_NF=ABCDE", "DC_OBS_NF=" + obs}),
                             documento({"VL_DOC=1,23"}),
                             bilhete("10,01"), deducao("600,05")}) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    Database db(cli.dir.str() + "/DB_ZIM/zim.db", false);
    // Read back to show the values were stored as typed, not rounded.
    EXPECT_EQ(db.scalar("SELECT VL_NF FROM nf_emitida WHERE NR_NF = 2").asDouble(), 12.34);
    // One query checks both the 5-character series and the full 200-"Ç" observation.
    EXPECT_EQ(db.scalar("SELECT TP_SERIE_NF || DC_OBS_NF FROM nf_emitida WHERE NR_NF = 2").asString(), "ABCDE" + obs);
    EXPECT_EQ(db.scalar("SELECT VL_DED FROM deducao").asDouble(), 600.05);
}

// A number too long for any whole number is a mistyped option, as any other
// malformed one.
TEST(TypedValuesCli, AnInvoiceNumberBeyondAnyWholeNumberIsAUsageError) {
    Cli cli;
    // Twenty nines are more than a 64-bit whole number holds, so the value cannot become an
    // invoice number.
    const auto r = cli(noMes("nota", "alterar", {"--servico", "17141", "--tipo", "NFS", "--serie", "A", "--numero",
                                                 "99999999999999999999", "VL_NF=1"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--numero deve ser o número da Nota Fiscal"), std::string::npos) << r.err;
    // The message must not contain "stoll", the name of the standard conversion function, so the
    // option is reported in the CLI's own words.
    EXPECT_EQ(r.err.find("stoll"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zim
