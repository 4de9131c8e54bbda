// The real zim-cli program: "info" prepares the data folder of its program
// folder (ZIM_DIR) and names the system version and the reference versions.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/database.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace zim {
namespace {

using test::TempDir;

// status stays -1 unless the program exited normally.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Reads the file's bytes unchanged; a file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// env -i starts the program with only PATH and ZIM_DIR, so nothing of the test's own environment
// reaches it; both output streams go to files in scratch and are read back.
Outcome runInfo(const std::string& zimDir, const TempDir& scratch) {
    std::string out = scratch.str() + "/out.txt", err = scratch.str() + "/err.txt";
    std::string cmd = "env -i PATH=/usr/bin:/bin ZIM_DIR='" + zimDir + "' '" + ZIM_CLI + "' info >'" + out +
                      "' 2>'" + err + "'";
    int rc = std::system(cmd.c_str());
    Outcome o;
    // A program ended by a signal counts as -1.
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    o.out = readFile(out);
    o.err = readFile(err);
    return o;
}

// The version text of a shipped reference table: its row with code "0".
std::string shippedVersion(const char* file) {
    // Three parent folders above this source file, then data/reference.
    fs::path p = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "reference" / file;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        // Only the row whose first field is "0" holds the version; for "0\tX\tY" the text between
        // the first and second tab, "X", is returned.
        if (line.rfind("0\t", 0) != 0) continue;
        size_t end = line.find('\t', 2);
        return line.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    }
    // Without a version row the test fails, but goes on with an empty text.
    ADD_FAILURE() << "no version row in " << p;
    return {};
}

TEST(CliInfo, CreatesTheDataFolderAndNamesTheVersions) {
    TempDir dir, scratch;
    const std::string expected = "Sistema: 01.60\nPasta de dados: " + dir.str() + "/DB_ZIM/\nTabela de Serviços: " +
                                 shippedVersion("servico.tsv") +
                                 "\nTabela de Municípios: " + shippedVersion("estado_municipio.tsv") + "\n";
    // The second start must print exactly the same lines as the first, on the folder the first
    // start prepared.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "first start" : "second start");
        Outcome o = runInfo(dir.str(), scratch);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, expected);
    }
    // After both starts the services and their details hold as many rows as the shipped tables.
    Database db(dir.str() + "/DB_ZIM/zim.db", false);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM servico").asInt(), db.scalar("SELECT count(*) FROM servico_1").asInt())
        << "the first start copied the shipped services";
    EXPECT_EQ(db.scalar("SELECT count(*) FROM servico_detalhe").asInt(),
              db.scalar("SELECT count(*) FROM servico_detalhe_1").asInt());
}

// A plain file where the data folder must go, and a database file of 4096 'z' bytes; both must end
// with status 1, nothing on standard output and a message on standard error that starts with the
// expected text.
TEST(CliInfo, UnusableProgramFolderIsReportedOnStandardErrorWithStatus1) {
    TempDir dir, scratch;
    std::ofstream(dir.path() / "arquivo") << "um arquivo comum";
    fs::create_directories(dir.path() / "danificada" / "DB_ZIM");
    std::ofstream(dir.path() / "danificada" / "DB_ZIM" / "zim.db") << std::string(4096, 'z');
    const std::pair<std::string, std::string> cases[] = {
        {dir.str() + "/arquivo", "zim-cli: Erro: Não foi possível criar a pasta de dados " + dir.str() + "/arquivo/DB_ZIM/"},
        {dir.str() + "/danificada", "zim-cli: Erro: O banco de dados " + dir.str() + "/danificada/DB_ZIM/zim.db"},
    };
    for (const auto& [zimDir, start] : cases) {
        SCOPED_TRACE(zimDir);
        Outcome o = runInfo(zimDir, scratch);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.rfind(start, 0), 0u) << o.err;
    }
}

}  // namespace
}  // namespace zim
