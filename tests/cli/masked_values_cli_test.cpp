// Masked values typed into zim-cli as the windows show them: the whole
// punctuation of the window's mask, or the digits alone, store the digits the
// window stores; any other punctuation or count of digits is refused.
#include <gtest/gtest.h>

#include "store/database.h"
#include "support/cli_folder.h"

namespace zim {
namespace {

// A declarant of qualification 1 (CNPJ and CCM) or 4 (CPF), its fields
// digits alone, with `campo` typed as given.
std::vector<std::string> declarante(const std::string& tpDec, const std::string& campo) {
    // Builds a full declarante incluir line: the fixed fields, the qualification's defaults, then
    // campo, which replaces the default of the same name.
    std::vector<std::string> args = {"declarante", "incluir", "TP_DEC=" + tpDec, "NM_RZSOC_DEC=EMPRESA",
                                     "CD_LOGR_DEC=RUA", "NM_LOGR_DEC=A", "NR_LOGR_DEC=1", "NM_BAIR_DEC=B"};
    // Qualification 1 gets CNPJ, CCM and a CEP; 4 gets a CPF, another CEP, and a municipality and
    // state instead of a CCM.
    const std::vector<std::string> padrao =
        tpDec == "1" ? std::vector<std::string>{"CD_CNPJ_CPF_DEC=11222333000181", "CD_CCM_DEC=12345679",
                                                "CD_CEP_DEC=01001000"}
                     : std::vector<std::string>{"CD_CNPJ_CPF_DEC=11144477735", "CD_CEP_DEC=13010000",
                                                "NM_MUNI_DEC=CAMPINAS", "CD_EST_DEC=SP"};
    // The name before '=', e.g. "CD_CEP_DEC" from "CD_CEP_DEC=01.001-000".
    const std::string nome = campo.substr(0, campo.find('='));
    // Skipping the default of the same name leaves one value per field, so a refusal comes from
    // campo alone.
    for (const auto& p : padrao)
        if (p.substr(0, p.find('=')) != nome) args.push_back(p);
    args.push_back(campo);
    return args;
}

// Each case runs incluir on an empty store and checks either the stored digits or the refusal
// message with nothing stored.
TEST(MaskedValuesCli, TheWindowsPunctuationOrDigitsAloneAreTakenAndAnythingElseRefused) {
    constexpr const char* kCep = "O campo CD_CEP_DEC deve ter só os dígitos, com ou sem a pontuação 99.999-999.";
    constexpr const char* kCcm = "O campo CD_CCM_DEC deve ter só os dígitos, com ou sem a pontuação 9.999.999-9.";
    constexpr const char* kCnpjCpf =
        "O campo CD_CNPJ_CPF_DEC deve ter os 14 dígitos do CNPJ ou os 11 do CPF, com ou sem a pontuação "
        "99.999.999/9999-99 ou 999.999.999-99.";
    // Fourteen characters under the CPF's mask are taken for a CPF.
    constexpr const char* kCpf = "O campo CD_CNPJ_CPF_DEC deve ter só os dígitos (11), com ou sem a pontuação 999.999.999-99.";
    struct Caso {
        std::string tpDec, campo;
        std::string coluna, gravado;  // the column and the digits stored, or
        std::string recusa;           // the message of the refusal
    };
    // Under qualification 4, 111.444.777-3 has 13 characters and gets the general CNPJ/CPF message
    // rather than kCpf; the 9-digit CEP gets the mask message but the 7-digit one the CEP's own
    // check.
    const Caso casos[] = {
        {"1", "CD_CEP_DEC=01.001-000", "CD_CEP_DEC", "01001000", ""},
        {"1", "CD_CEP_DEC=01001000", "CD_CEP_DEC", "01001000", ""},
        {"4", "CD_CEP_DEC=13.010-000", "CD_CEP_DEC", "13010000", ""},
        {"1", "CD_CEP_DEC=01001-000", "CD_CEP_DEC", "01001000", ""},  // as written on letters
        {"1", "CD_CEP_DEC=0100-1000", "", "", kCep},
        {"1", "CD_CEP_DEC=01.001.000", "", "", kCep},
        {"1", "CD_CEP_DEC=01-001.000", "", "", kCep},
        {"1", "CD_CEP_DEC=01.001-00", "", "", kCep},
        {"1", "CD_CEP_DEC=01.001-0000", "", "", kCep},
        {"1", "CD_CEP_DEC=010010000", "", "", kCep},
        {"1", "CD_CEP_DEC=0100100", "", "", "Campo CEP deve ser preenchido corretamente"},
        {"1", "CD_CNPJ_CPF_DEC=11.222.333/0001-81", "CD_CNPJ_CPF_DEC", "11222333000181", ""},
        {"1", "CD_CNPJ_CPF_DEC=11.222.333.0001-81", "", "", kCnpjCpf},
        {"1", "CD_CNPJ_CPF_DEC=11.222.333/0001-8", "", "", kCnpjCpf},
        {"4", "CD_CNPJ_CPF_DEC=111.444.777-35", "CD_CNPJ_CPF_DEC", "11144477735", ""},
        {"4", "CD_CNPJ_CPF_DEC=111.444.777.35", "", "", kCpf},
        {"4", "CD_CNPJ_CPF_DEC=111.444.77-735", "", "", kCpf},
        {"4", "CD_CNPJ_CPF_DEC=111.444.777-3", "", "", kCnpjCpf},
        {"1", "CD_CCM_DEC=1.234.567-9", "CD_CCM_DEC", "12345679", ""},
        {"1", "CD_CCM_DEC=1.234.567.9", "", "", kCcm},
        {"1", "CD_CCM_DEC=12.345.67-9", "", "", kCcm},
        {"1", "CD_CCM_DEC=1.234.567-", "", "", kCcm},
    };
    // One folder for all cases; each is cleaned after it so the next inclusion starts with no
    // declarant.
    test::CliNaPasta cli;
    const std::string arquivo = cli.dir.str() + "/DB_ZIM/zim.db";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        const auto r = cli(declarante(c.tpDec, c.campo));
        // Opened after the run, so the checks read what the command left.
        Database db(arquivo, false);
        if (c.recusa.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            // Reads the only declarant row; any stored punctuation would fail the compare with the
            // digits.
            EXPECT_EQ(db.scalar("SELECT " + c.coluna + " FROM declarante").asString(), c.gravado);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.recusa), std::string::npos) << r.err;
            EXPECT_EQ(db.scalar("SELECT count(*) FROM declarante").asInt(), 0);
        }
        // Both tables are emptied after every case, refused or not.
        db.exec("DELETE FROM servico_declarante");
        db.exec("DELETE FROM declarante");
    }
}

// The declarant a record command names, by the options as the register tab
// shows them.
TEST(MaskedValuesCli, CommandOptionsTakeTheRegistersPunctuation) {
    // One declarant with the default CNPJ and CCM, its CEP given masked.
    test::CliNaPasta cli;
    ASSERT_EQ(cli(declarante("1", "CD_CEP_DEC=01.001-000")).status, 0);
    struct Caso {
        std::string cnpj, ccm;
        int status;
        std::string saida;
    };
    // The first two name the same declarant, masked and as digits; the last two break the CCM's
    // and the CNPJ's punctuation.
    const Caso casos[] = {
        {"11.222.333/0001-81", "1.234.567-9", 0, "Mês 06/2006 aberto: D/0\n"},
        {"11222333000181", "12345679", 0, "Mês 07/2006 aberto: D/0\n"},
        {"11.222.333/0001-81", "1.234.567.9", 1, "O campo --ccm deve ter só os dígitos"},
        {"11.222.333-0001/81", "12345679", 1, "O campo --cnpj deve ter os 14 dígitos"},
    };
    // The month moves on only after an opening succeeds, so the two successes open 06 and 07 and
    // both refusals try 08.
    int mes = 6;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cnpj + " " + c.ccm);
        // Zero-padded: 6 gives "06/2006", 10 would give "10/2006".
        const std::string m = (mes < 10 ? "0" : "") + std::to_string(mes) + "/2006";
        const auto r = cli({"mes", "abrir", "--cnpj", c.cnpj, "--ccm", c.ccm, "--mes", m});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.out, c.saida);
            ++mes;
        } else {
            EXPECT_NE(r.err.find(c.saida), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace zim
