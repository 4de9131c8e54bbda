// The data folder under a failing disk, another program and files that are
// not stores of this program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/errors.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/schema.h"
#include "support/earlier_layouts.h"
#include "support/failing_vfs.h"
#include "support/fixture.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::namesIn;
using test::readAll;

std::string refusal(const std::string& folder, const std::string& file) {
    try {
        PreparaPastaDados(folder, file);
    } catch (const erro& e) {
        return e.what();
    }
    return "(aceito)";
}

// Checks that the store at `file` is whole: every table and index, the
// reference data, WAL mode, and SQLite's own integrity check.
void expectCompleteStore(const std::string& file, const std::string& context) {
    Database db(file, false);
    EXPECT_TRUE(schemaComplete(db, true)) << context;
    EXPECT_GT(db.scalar("SELECT count(*) FROM estado_municipio").asInt(), 5000) << context;
    EXPECT_GT(db.scalar("SELECT count(*) FROM servico_detalhe_1").asInt(), 1) << context;
    EXPECT_EQ(db.journalMode(), "wal") << context;
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").asString(), "ok") << context;
}

// Every write, sync and truncate of a first start fails in turn. A creation
// never half-succeeds: either it is refused, says why, and leaves the folder
// empty, or (where SQLite itself carries on past a failed sync) the store
// under the real name is whole. The start
// that follows the failures builds a store that opens.
TEST(DataFolderFaults, CreationFailingAtAnyStepLeavesNothingOrAWholeStore) {
    TempDir dir;
    const std::string folder = dir.str() + "/DB_ZIM/";
    const std::string file = folder + "zim.db";
    int refused = 0;
    {
        test::FailingVfs vfs;
        vfs.failAt(0);
        PreparaPastaDados(folder, file);
        const int total = vfs.operations();
        ASSERT_GT(total, 3);

        // Every step near both ends (the schema, then the checkpoint and the
        // sync) and a spread through the reference data in between.
        std::vector<int> steps;
        for (int n = 1; n <= total; ++n)
            if (n <= 15 || n > total - 30 || n % 7 == 0) steps.push_back(n);
        for (int n : steps) {
            fs::remove_all(folder);
            vfs.failAt(n);
            const std::string msg = refusal(folder, file);
            const char kind = vfs.failedKind();
            const std::string step =
                "step " + std::to_string(n) + " of " + std::to_string(total) + " (" + kind + "): " + msg;
            ASSERT_NE(kind, 0) << step;
            vfs.failAt(0);
            if (msg == "(aceito)") {
                EXPECT_NE(kind, 'w') << step;  // a failed write is never carried past
                EXPECT_EQ(namesIn(folder), std::vector<std::string>{"zim.db"}) << step;
                expectCompleteStore(file, step);
                continue;
            }
            ++refused;
            EXPECT_EQ(msg.rfind("Não foi possível criar o banco de dados do Sistema ZIM em " + file, 0), 0u) << step;
            // SQLite reports a failed write as a full disk, except while it
            // switches the journal mode, where the check of the closed file
            // finds what the disk did not write.
            if (kind == 'w') {
                EXPECT_TRUE(msg.find("Disco cheio") != std::string::npos ||
                            msg.find("o disco falhou ao gravá-lo") != std::string::npos)
                    << step;
            }
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{}) << step;
        }
    }
    EXPECT_GT(refused, 30);
    PreparaPastaDados(folder, file);
    expectCompleteStore(file, "after the failures");
}

// Files that are not a usable store: each gets the message of its cause and
// keeps every byte it had.
TEST(DataFolderFaults, FilesThatAreNotUsableStoresAreNamedForWhatTheyAreAndKept) {
    TempDir dir;
    const std::string folder = dir.str() + "/DB_ZIM/";
    const std::string file = folder + "zim.db";
    const std::string foreign = dir.str() + "/outro.db";
    {
        Database db(foreign, true);
        db.exec("CREATE TABLE clientes (nome TEXT)");
        db.exec("INSERT INTO clientes VALUES ('ana')");
    }
    struct Case {
        std::string content, expected;
    };
    const Case cases[] = {
        {"", "está danificado"},
        {readAll(foreign), "não é um banco de dados do Sistema ZIM"},
        {std::string("SQLite format 3") + '\0' + std::string(5000, '\x7f'), "danificado"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(file, std::ios::binary) << c.content;
        const std::string msg = refusal(folder, file);
        EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
        EXPECT_NE(msg.find(file), std::string::npos) << msg;
        EXPECT_EQ(readAll(file), c.content) << msg;
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"zim.db"}) << msg;
    }
}

// A complete store opens while another program holds its write lock; when
// something must be written (a store of an earlier layout) the start waits,
// then says the store is in use, and upgrades it once the lock is free.
TEST(DataFolderFaults, BusyStoreOpensWhenCompleteAndIsNamedInUseWhenItMustBeWritten) {
    TempDir dir;
    const std::string folder = dir.str() + "/DB_ZIM/";
    const std::string file = folder + "zim.db";
    const auto holdingTheLock = [&](const std::function<void()>& check) {
        Database other(file, false);
        other.begin();
        other.exec("CREATE TABLE outro_programa (x)");
        check();
        other.rollback();
    };
    PreparaPastaDados(folder, file);
    holdingTheLock([&] { EXPECT_EQ(refusal(folder, file), "(aceito)"); });

    fs::remove_all(folder);
    fs::create_directories(folder);
    test::makeStoreOfLayout(file, kSchemaVersion - 1, true);
    {
        Database db(file, false);
        db.useWriteAheadLog();  // as an earlier version left it
    }
    holdingTheLock([&] {
        const std::string msg = refusal(folder, file);
        EXPECT_EQ(msg.rfind("O banco de dados " + file + " está em uso por outro programa.", 0), 0u) << msg;
        Database db(file, false);
        EXPECT_EQ(storedSchemaVersion(db), kSchemaVersion - 1);
    });
    EXPECT_EQ(refusal(folder, file), "(aceito)");
    Database db(file, false);
    EXPECT_TRUE(schemaComplete(db, false));
    EXPECT_EQ(storedSchemaVersion(db), kSchemaVersion);
}

}  // namespace
}  // namespace zim
