// zim-cli's declarant and month commands, run as the accountant runs them.
#include <gtest/gtest.h>

#include "store/database.h"
#include "store/schema.h"
#include "support/fixture.h"
#include "support/cli_folder.h"
#include "support/run_program.h"

namespace zim {
namespace {

using test::runProgram;

using Cli = test::CliNaPasta;

// Indexes 3 and 4 hold the CNPJ and CCM fields, which the incluir helper below overwrites by
// position. NR_SERV is given twice to register two services.
const std::vector<std::string> kEmpresa = {
    "declarante", "incluir", "TP_DEC=1", "CD_CNPJ_CPF_DEC=11.222.333/0001-81", "CD_CCM_DEC=1.234.567-9",
    "NM_RZSOC_DEC=empresa água roxa", "CD_LOGR_DEC=rua", "NM_LOGR_DEC=das flores", "NR_LOGR_DEC=10",
    "NM_BAIR_DEC=centro", "CD_CEP_DEC=01.001-000", "NR_SERV=17141", "NR_SERV=12021"};

TEST(DeclarantCli, RegisterListOpenMonthAndDeleteEverything) {
    Cli cli;
    auto r = cli(kEmpresa);
    ASSERT_EQ(r.status, 0) << r.err;
    // Registration succeeds with status 0, yet a notice is written to stderr.
    EXPECT_NE(r.err.find("Cadastro de Contribuintes Mobiliários"), std::string::npos);  // the notice of qualification 1

    r = cli({"declarante", "incluir", "TP_DEC=4", "CD_CNPJ_CPF_DEC=11144477735", "NM_RZSOC_DEC=ana", "CD_LOGR_DEC=rua",
             "NM_LOGR_DEC=b", "NR_LOGR_DEC=1", "NM_BAIR_DEC=c", "NM_MUNI_DEC=campinas", "CD_EST_DEC=sp",
             "CD_CEP_DEC=13010000"});
    ASSERT_EQ(r.status, 0) << r.err;

    r = cli({"declarante", "listar"});
    // Listing shows the name in upper case, the CNPJ/CPF as digits only, and 0 as the CCM of a
    // declarant without one, one declarant per line in name order.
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
    // Without --sim the confirmation goes unanswered, so the command stops with status 1 and
    // prints the question.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Confirma a exclusão da incidência 06/2006?"), std::string::npos);
    r = cli({"mes", "excluir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006", "--sim"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The month is already gone, so a second delete is refused.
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
    // A second declarant with no CCM, so some cases below can clash with its CNPJ.
    ASSERT_EQ(cli(fora).status, 0);
    struct Caso {
        std::vector<std::string> args;
        std::string mensagem;
    };
    // Replaces the argument whose field name (the text before '=') matches that of troca. All
    // other arguments are kept.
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
        {{"mes", "abrir", "--cnpj", "11222333000181", "--mes", "06/2006"},
         "Declarante não encontrado: CNPJ/CPF 11222333000181. Este CNPJ/CPF tem CCM (12345679): informe-o em --ccm."},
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
    // The listing is unchanged: no refused registration left a row behind.
    EXPECT_EQ(lista.out, "EMPRESA ÁGUA ROXA\t11222333000181\t12345679\nFORA\t45997418000153\t0\n");
    auto mes = cli({"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006"});
    // The month can still be opened after the refused attempts to open it.
    EXPECT_EQ(mes.status, 0) << mes.err;
}

// Every row of the declarant tables, in storage order: what a refused
// command must leave exactly as it was.
std::string declarantRows(const std::string& file) {
    // Opens the store file directly, so the snapshot does not go through zim-cli.
    Database db(file, false);
    std::string rows;
    for (const auto& table : declarantTables()) {
        // Ordering by rowid gives a stable order, so two snapshots compare equal only when every
        // row matches.
        auto st = db.prepared("SELECT * FROM " + table + " ORDER BY rowid");
        while (st->step()) {
            rows += table;
            // Each row is written as the table name and its columns, joined by '|'.
            for (int i = 0; i < st->columnCount(); ++i) rows += "|" + st->column(i).asString();
            rows += "\n";
        }
    }
    return rows;
}

// Command lines a hostile or careless user types: each is refused with its
// status (2 for a line zim-cli does not understand, 1 for a value the rules
// refuse), names what is wrong, and leaves the store as it was.
TEST(DeclarantCli, HostileCommandLinesAreRefusedAndChangeNothing) {
    Cli cli;
    ASSERT_EQ(cli(kEmpresa).status, 0);
    ASSERT_EQ(cli({"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "06/2006"}).status, 0);
    const std::string file = cli.dir.str() + "/DB_ZIM/zim.db";
    // Snapshot taken once. Each refused case must leave the store equal to it.
    const std::string before = declarantRows(file);
    const std::vector<std::string> dec = {"--cnpj", "11222333000181", "--ccm", "12345679"};
    // Builds "mes <sub> <declarant options> <rest>".
    auto mes = [&](std::string sub, std::vector<std::string> rest) {
        std::vector<std::string> a = {"mes", sub};
        a.insert(a.end(), dec.begin(), dec.end());
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    };
    // Gives the new declarant another CNPJ and CCM, so duplicate checks cannot refuse it. The
    // given field then replaces the argument with its name, or is appended when no argument has
    // that name. A bare "NM_RZSOC_DEC" has no '=', so its whole text is the name; it matches and
    // replaces the name field. "nm_rzsoc_dec=X" matches nothing, so it is appended.
    auto incluir = [](std::string campo) {
        auto a = kEmpresa;
        a[3] = "CD_CNPJ_CPF_DEC=45997418000153";
        a[4] = "CD_CCM_DEC=3000008";  // another declarant, so only the bad field can refuse it
        for (auto& x : a)
            if (x.substr(0, x.find('=')) == campo.substr(0, campo.find('='))) x = campo;
        if (std::find(a.begin(), a.end(), campo) == a.end()) a.push_back(campo);
        return a;
    };
    // TP_DEC ends up given twice.
    auto dobrado = kEmpresa;
    dobrado.push_back("TP_DEC=2");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 is for a command line that cannot be parsed; status 1 is for a value the rules
    // refuse.
    const Case cases[] = {
        {{}, 2, "informe um comando"},
        {{"apagar"}, 2, "comando desconhecido: apagar"},
        {{"info", "agora"}, 2, "argumento inesperado: agora"},
        {{"declarante", "listar", "--todos"}, 2, "opção desconhecida: --todos"},
        {{"declarante", "excluir", "--cnpj", "11222333000181", "--cmm", "12345679", "--sim"}, 2,
         "opção desconhecida: --cmm"},
        {{"declarante", "excluir", "--cnpj", "11222333000181", "--ccm", "12345679", "sim"}, 2,
         "argumento inesperado: sim"},
        {mes("abrir", {"--mes", "07/2006", "--regmie", "F"}), 2, "opção desconhecida: --regmie"},
        {mes("abrir", {"--mes", "07/2006", "--cnpj", "11144477735"}), 2, "--cnpj foi dada duas vezes"},
        {mes("abrir", {"--mes"}), 2, "falta o valor da opção --mes"},
        {mes("abrir", {"--mes", "--sim"}), 2, "falta o valor da opção --mes"},
        {mes("excluir", {"--mes", "06/2006", "-y"}), 2, "opção desconhecida: -y"},
        {dobrado, 2, "TP_DEC foi dado duas vezes"},
        {incluir("NM_RZSOC_DEC"), 2, "use CAMPO=valor"},
        {incluir("FOO=1"), 2, "campo desconhecido em declarante: FOO"},
        {incluir("nm_rzsoc_dec=X"), 2, "campo desconhecido em declarante: nm_rzsoc_dec"},
        {{"declarante", "excluir", "--cnpj", "XX11222333000181YY", "--ccm", "12345679", "--sim"}, 1, "--cnpj"},
        {{"declarante", "excluir", "--cnpj", "11222333000181", "--ccm", "CCM:1234567-9", "--sim"}, 1, "--ccm"},
        {mes("abrir", {"--mes", "0x7/2y006"}), 1, "Informe o mês em --mes como MM/aaaa"},
        {mes("abrir", {"--mes", "07-2006"}), 1, "Informe o mês em --mes como MM/aaaa"},
        {mes("abrir", {"--mes", "-07/2006"}), 1, "Informe o mês em --mes como MM/aaaa"},
        {mes("abrir", {"--mes", "7/2006"}), 1, "Informe o mês em --mes como MM/aaaa"},
        {mes("excluir", {"--mes", "6/2006", "--sim"}), 1, "Informe o mês em --mes como MM/aaaa"},
        {incluir("NM_RZSOC_DEC=DUAS\tCOLUNAS"), 1, "O campo NM_RZSOC_DEC contém caracteres inválidos"},
        {incluir("NM_RZSOC_DEC=A\nB\t11222333000181\t0"), 1, "O campo NM_RZSOC_DEC contém caracteres inválidos"},
        {incluir("NM_BAIR_DEC=\x1b[2J"), 1, "O campo NM_BAIR_DEC contém caracteres inválidos"},
        {incluir("NM_LOGR_DEC=\xff\xfe"), 1, "O campo NM_LOGR_DEC contém caracteres inválidos"},
        {incluir("NM_LOGR_DEC=RUA \xc3"), 1, "O campo NM_LOGR_DEC contém caracteres inválidos"},
        {incluir(std::string("NM_LOGR_DEC=A\xc0\x80")), 1, "O campo NM_LOGR_DEC contém caracteres inválidos"},
        {incluir("NM_RZSOC_DEC=" + std::string(10000, '\x80')), 1, "O campo NM_RZSOC_DEC contém caracteres"},
        {incluir("NM_RZSOC_DEC=" + std::string(101, 'A')), 1, "NM_RZSOC_DEC aceita no máximo 100 caracteres"},
        {incluir("NM_FANT_DEC=" + std::string(40, 'A') + "ÇÇÇÇÇÇÇÇÇÇÇ"), 1, "NM_FANT_DEC aceita no máximo 50"},
        {incluir("NR_LOGR_DEC=-5"), 1, "O campo NR_LOGR_DEC deve ter só os dígitos"},
        {incluir("CD_CEP_DEC=" + std::string(10000, '1')), 1, "O campo CD_CEP_DEC deve ter só os dígitos"},
        {incluir("CD_CEP_DEC=0100I-000"), 1, "O campo CD_CEP_DEC deve ter só os dígitos"},
        {incluir("CD_CNPJ_CPF_DEC=45.997.418/000I-53"), 1, "O campo CD_CNPJ_CPF_DEC deve ter"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Each argument is cut to 40 characters so the 10000-byte values do not flood the trace.
        for (const auto& a : c.args) shown += a.substr(0, 40) + " ";
        SCOPED_TRACE(shown);
        auto r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The usage text is printed only with status 2.
        if (c.status == 2) {
            EXPECT_NE(r.err.find("uso: zim-cli"), std::string::npos) << r.err;
        }
        // A refusal writes nothing to stdout.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(declarantRows(file), before);
    }

    // Every command explains itself, and the same month text works everywhere.
    for (std::vector<std::string> help : {std::vector<std::string>{"--help"}, {"info", "--help"},
                                          {"declarante", "--help"}, {"declarante", "incluir", "--help"},
                                          {"declarante", "excluir", "--help"}, {"mes", "abrir", "-h"}}) {
        // Help, by --help or -h, exits 0 with the usage on stdout.
        auto r = cli(help);
        EXPECT_EQ(r.status, 0) << help.back();
        EXPECT_NE(r.out.find("uso: zim-cli"), std::string::npos) << help.back();
    }
    // The month opened before the refusals is still there, and the same MM/aaaa text deletes it.
    EXPECT_EQ(cli(mes("excluir", {"--mes", "06/2006", "--sim"})).status, 0);
}

// A value stored by another program with line and column breaks, escapes and
// bytes that are not UTF-8 is listed on one line of three columns.
TEST(DeclarantCli, ListingCannotBeBrokenByAStoredValue) {
    Cli cli;
    ASSERT_EQ(cli(kEmpresa).status, 0);
    {
        // The scoped block closes this connection before zim-cli opens the file.
        Database db(cli.dir.str() + "/DB_ZIM/zim.db", false);
        // A stored name holding a tab, a newline, an ESC sequence, a backslash and a byte that is
        // not UTF-8.
        db.run("UPDATE declarante SET NM_RZSOC_DEC = ?", {std::string("A\tB\nC\x1b[2J\\\xff")});
    }
    auto r = cli({"declarante", "listar"});
    // Each such byte is listed as \x with two upper-case hex digits. The backslash itself becomes
    // \x5C, so stored text cannot imitate an escape, and no tab or newline can add a column or a
    // line.
    EXPECT_EQ(r.out, "A\\x09B\\x0AC\\x1B[2J\\x5C\\xFF\t11222333000181\t12345679\n");
}

}  // namespace
}  // namespace zim
