// The numbered layouts of the store: a new store is made at the program's
// layout; a store of any earlier layout, numbered or made before the
// numbering, is brought to it keeping its rows, after one copy beside it;
// a store of a later version is refused untouched; and a migration that
// fails leaves the store as the migration found it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/errors.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/schema.h"
#include "support/earlier_layouts.h"
#include "support/failing_vfs.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A data folder of one test: DB_ZIM/zim.db under a temporary program folder.
struct Folder {
    TempDir dir;
    std::string folder = dir.str() + "/DB_ZIM/";
    std::string file = folder + "zim.db";
    Folder() { fs::create_directories(folder); }
};

std::string refusal(const Folder& f) {
    try {
        PreparaPastaDados(f.folder, f.file);
    } catch (const erro& e) {
        return e.what();
    }
    return "(aceito)";
}

// The tables and indexes of a store the program makes now.
const std::string& newStoreSchema() {
    static const std::string schema = [] {
        Folder f;
        PreparaPastaDados(f.folder, f.file);
        Database db(f.file, false);
        return test::schemaOf(db);
    }();
    return schema;
}

// The tables and indexes of a store of `layout` as the program of its time made it.
std::string schemaOfLayout(int layout) {
    TempDir dir;
    const std::string file = dir.str() + "/layout.db";
    test::makeStoreOfLayout(file, layout);
    Database db(file, false);
    return test::schemaOf(db);
}

int versionOf(const std::string& file) {
    Database db(file, false);
    return storedSchemaVersion(db);
}

TEST(SchemaVersions, MigrationsAreNumberedInOrderUpToTheProgramsLayout) {
    int expected = 2;
    for (const auto& m : schemaMigrations()) {
        EXPECT_EQ(m.version, expected++) << m.description;
        EXPECT_TRUE(m.apply) << m.version;
        EXPECT_TRUE(m.foundIn) << m.version;
    }
    EXPECT_EQ(schemaMigrations().back().version, kSchemaVersion);
}

TEST(SchemaVersions, ANewStoreIsMadeAtTheProgramsLayout) {
    Folder f;
    PreparaPastaDados(f.folder, f.file);
    EXPECT_EQ(versionOf(f.file), kSchemaVersion);
    EXPECT_EQ(newStoreSchema(), schemaOfLayout(kSchemaVersion));
    EXPECT_EQ(refusal(f), "(aceito)");
    EXPECT_EQ(test::namesIn(f.folder), std::vector<std::string>{"zim.db"}) << "nothing to upgrade: no copy";
}

// Each earlier layout, made before the numbering and numbered, with a row of
// every kind: it opens with the new store's tables and indexes, its rows,
// its number, and one copy beside it of what it was; a second opening does
// nothing more.
TEST(SchemaVersions, EveryEarlierLayoutIsUpgradedToTheNewStoresSchemaKeepingItsRows) {
    for (int layout = 1; layout <= kSchemaVersion; ++layout) {
        for (const bool numbered : {false, true}) {
            SCOPED_TRACE("layout " + std::to_string(layout) + (numbered ? ", numbered" : ", made before numbers"));
            Folder f;
            test::makeStoreOfLayout(f.file, layout, numbered);
            std::string rows, before;
            {
                Database db(f.file, false);
                test::addRowsOfEveryKind(db);
                rows = test::rowsOf(db);
                before = test::schemaOf(db);
            }
            const bool upgraded = layout < kSchemaVersion;

            ASSERT_EQ(refusal(f), "(aceito)");
            {
                Database db(f.file, false);
                EXPECT_EQ(storedSchemaVersion(db), kSchemaVersion);
                EXPECT_EQ(test::schemaOf(db), newStoreSchema());
                EXPECT_EQ(test::rowsOf(db), rows);
                EXPECT_EQ(db.scalar("SELECT count(*) FROM pragma_foreign_key_check").asInt(), 0);
                EXPECT_EQ(db.scalar("PRAGMA quick_check").asString(), "ok");
            }
            if (upgraded) {
                ASSERT_TRUE(fs::exists(f.file + ".copia-1"));
                Database copy(f.file + ".copia-1", false);
                EXPECT_EQ(storedSchemaVersion(copy), numbered ? layout : 0);
                EXPECT_EQ(test::schemaOf(copy), before);
                EXPECT_EQ(test::rowsOf(copy), rows);
            }
            EXPECT_EQ(fs::exists(f.file + ".copia-1"), upgraded) << "a copy only when something is upgraded";

            ASSERT_EQ(refusal(f), "(aceito)");
            EXPECT_FALSE(fs::exists(f.file + ".copia-2"));
        }
    }
}

// Rows whose owner is gone, which no view reached, are left out when the
// tables come to reference their owners; the copy keeps them.
TEST(SchemaVersions, OrphansOfALayoutWithoutOwnerLinksAreLeftOutAndKeptInTheCopy) {
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        Folder f;
        test::makeStoreOfLayout(f.file, layout);
        {
            Database db(f.file, false);
            test::addRowsOfEveryKind(db);
            // A month and its service left behind by a declarant deleted long ago.
            db.run("INSERT INTO declaracao_servico (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES) VALUES ('45997418000153', "
                   "'0', '2006-06-01')");
            db.run("INSERT INTO dado_fiscal (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV) VALUES "
                   "('45997418000153', '0', '2006-06-01', 'N', '17141')");
        }
        ASSERT_EQ(refusal(f), "(aceito)");
        Database db(f.file, false);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM declaracao_servico").asInt(), 1);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM dado_fiscal").asInt(), 3) << "the orphan's service is left out";
        EXPECT_EQ(db.scalar("SELECT count(*) FROM nf_emitida").asInt(), 1);
        Database copy(f.file + ".copia-1", false);
        EXPECT_EQ(copy.scalar("SELECT count(*) FROM declaracao_servico").asInt(), 2) << "the copy keeps every row";
        EXPECT_EQ(copy.scalar("SELECT count(*) FROM dado_fiscal").asInt(), 4);
    }
}

// An invoice's complements and deductions follow its corrected key once a
// store of a layout where they did not is upgraded.
TEST(SchemaVersions, UpgradedInvoiceChildrenFollowACorrectedInvoiceKey) {
    for (int layout : {1, 3}) {
        SCOPED_TRACE(layout);
        Folder f;
        test::makeStoreOfLayout(f.file, layout);
        {
            Database db(f.file, false);
            test::addRowsOfEveryKind(db);
        }
        ASSERT_EQ(refusal(f), "(aceito)");
        Database db(f.file, false);
        db.run("UPDATE nf_emitida SET TP_SERIE_NF = 'C', NR_NF = 3");
        EXPECT_EQ(db.scalar("SELECT TP_SERIE_NF || NR_NF FROM nf_complemento").asString(), "C3");
        EXPECT_EQ(db.scalar("SELECT TP_SERIE_NF || NR_NF FROM deducao").asString(), "C3");
    }
}

// A data folder written by a later version: the message says so and what to
// do, in the program and in zim-cli, and not a byte of it changes (the store
// is in the rollback journal, which the opening would otherwise switch).
TEST(SchemaVersions, AStoreOfALaterVersionIsRefusedAndLeftAsItWas) {
    TempDir programa;
    const std::string folder = programa.str() + "/DB_ZIM/", file = folder + "zim.db";
    PreparaPastaDados(folder, file);
    {
        Database db(file, false);
        db.exec("PRAGMA journal_mode=DELETE");
        db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion + 1));
    }
    const std::string bytes = test::readAll(file);
    const auto names = test::namesIn(folder);
    const std::string expected = "A pasta de dados " + folder +
                                 " foi gravada por uma versão mais nova do Sistema ZIM (o banco de dados " + file +
                                 " está na versão " + std::to_string(kSchemaVersion + 1) +
                                 "; esta versão do programa conhece até a versão " + std::to_string(kSchemaVersion) +
                                 ").\rEsta versão do Sistema ZIM não pode abri-la, e nada foi alterado nela."
                                 "\rInstale a versão mais nova do Sistema ZIM para usar estes dados.";
    try {
        PreparaPastaDados(folder, file);
        ADD_FAILURE() << "a store of a later version was opened";
    } catch (const erro& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_EQ(test::readAll(file), bytes);
    EXPECT_EQ(test::namesIn(folder), names);

    const auto run = test::runProgram(ZIM_CLI, {"declarante", "listar"}, {{"ZIM_DIR", programa.str() + "/"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("foi gravada por uma versão mais nova do Sistema ZIM"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Instale a versão mais nova do Sistema ZIM"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::readAll(file), bytes);
    EXPECT_EQ(test::namesIn(folder), names);
}

// A migration that fails after doing its work: what it did is rolled back
// with it, the number stays the one before, and the migrations before it
// stay done; the next run goes on from there.
TEST(SchemaVersions, AFailedMigrationLeavesTheStoreAsTheMigrationFoundIt) {
    TempDir dir;
    const std::string file = dir.str() + "/zim.db";
    test::makeStoreOfLayout(file, 3, true);
    Database db(file, false);
    test::addRowsOfEveryKind(db);
    const std::string rows = test::rowsOf(db);

    std::vector<Migration> failing = schemaMigrations();
    Migration& fifth = failing.at(3);
    ASSERT_EQ(fifth.version, 5);
    fifth.apply = [real = fifth.apply](Database& d) {
        real(d);
        d.exec("CREATE TABLE rascunho (x)");
        d.exec("INSERT INTO rascunho VALUES (1)");
        throw StoreError("disk I/O error", {}, StoreFault::DiskFull);
    };
    try {
        runMigrations(db, 3, failing);
        ADD_FAILURE() << "the failing migration went through";
    } catch (const MigrationError& e) {
        EXPECT_EQ(e.reached(), 4);
        EXPECT_EQ(e.failedVersion(), 5);
        EXPECT_EQ(e.fault(), StoreFault::DiskFull);
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(storedSchemaVersion(db), 4);
    EXPECT_EQ(test::schemaOf(db), schemaOfLayout(4));
    EXPECT_EQ(test::rowsOf(db), rows);
    EXPECT_EQ(db.scalar("PRAGMA foreign_keys").asInt(), 1) << "the owners are checked again";

    runMigrations(db, storedSchemaVersion(db));
    EXPECT_EQ(storedSchemaVersion(db), kSchemaVersion);
    EXPECT_EQ(test::schemaOf(db), newStoreSchema());
    EXPECT_EQ(test::rowsOf(db), rows);
}

// The disk failing at any write, sync or truncate of an upgrade from the
// first layout: the opening is refused, and the store is whole at the
// layout it had or at one a migration completed, with every row; the next
// opening finishes the upgrade.
TEST(SchemaVersions, TheDiskFailingAnywhereInAnUpgradeLeavesAWholeLayout) {
    std::map<int, std::string> layouts;
    for (int layout = 1; layout <= kSchemaVersion; ++layout) layouts[layout] = schemaOfLayout(layout);
    layouts[kSchemaVersion] = newStoreSchema();
    std::string rows;
    test::FailingVfs vfs;
    const auto makeStore = [&](const Folder& f) {
        vfs.failAt(0);
        test::makeStoreOfLayout(f.file, 1);
        Database db(f.file, false);
        test::addRowsOfEveryKind(db);
        rows = test::rowsOf(db);
    };
    int total = 0;
    {
        Folder f;
        makeStore(f);
        vfs.failAt(0);
        ASSERT_EQ(refusal(f), "(aceito)");
        total = vfs.operations();
        ASSERT_GT(total, 10);
    }
    // Every step near both ends (the copy and the first migration, the last
    // migration and the close) and a spread through the ones between.
    std::vector<int> steps;
    for (int n = 1; n <= total; ++n)
        if (n <= 12 || n > total - 12 || n % 5 == 0) steps.push_back(n);
    int refused = 0;
    for (int n : steps) {
        Folder f;
        makeStore(f);
        vfs.failAt(n);
        const std::string msg = refusal(f);
        const char kind = vfs.failedKind();
        vfs.failAt(0);
        const std::string step = "step " + std::to_string(n) + " of " + std::to_string(total) + " (" + kind + "): " + msg;
        refused += msg != "(aceito)";
        {
            Database db(f.file, false);
            const int version = storedSchemaVersion(db);
            if (msg == "(aceito)") {
                EXPECT_EQ(version, kSchemaVersion) << step;
            }
            ASSERT_TRUE(layouts.count(version == 0 ? 1 : version)) << step;
            EXPECT_EQ(test::schemaOf(db), layouts[version == 0 ? 1 : version]) << step;
            EXPECT_EQ(test::rowsOf(db), rows) << step;
            EXPECT_EQ(db.scalar("PRAGMA quick_check").asString(), "ok") << step;
        }
        ASSERT_EQ(refusal(f), "(aceito)") << step;
        Database db(f.file, false);
        EXPECT_EQ(storedSchemaVersion(db), kSchemaVersion) << step;
        EXPECT_EQ(test::schemaOf(db), newStoreSchema()) << step;
        EXPECT_EQ(test::rowsOf(db), rows) << step;
    }
    EXPECT_GT(refused, int(steps.size()) / 2);
}

}  // namespace
}  // namespace zim
