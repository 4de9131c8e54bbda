// The batch transaction of bulk work: where it commits, and what it leaves
// after a rollback, a restart and an unfinished batch.
#include "store/batch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "support/fixture.h"

namespace zim {
namespace {

struct Lotes : ::testing::Test {
    test::TempDir dir;
    Database db{dir.str() + "/lotes.db", true};
    std::vector<long long> commits;  // rows in the table at each commit

    void SetUp() override {
        db.exec("CREATE TABLE t (x INTEGER)");
        sqlite3_commit_hook(db.handle(), &Lotes::onCommit, this);
    }
    void TearDown() override { sqlite3_commit_hook(db.handle(), nullptr, nullptr); }

    static int onCommit(void* self) {
        auto* me = static_cast<Lotes*>(self);
        me->commits.push_back(me->written);
        return 0;
    }
    void write(int rows) {
        for (int i = 0; i < rows; ++i) db.run("INSERT INTO t VALUES (?)", {int(++written)});
    }
    long long rows() { return db.scalar("SELECT count(*) FROM t").asInt(); }
    long long written = 0;
};

TEST_F(Lotes, CountingBySetCommitsWhereCountingRowByRowDoes) {
    // Sets as large as the open batch allows, capped at `set` rows.
    for (int set : {1, 7, 1000}) {
        SCOPED_TRACE(set);
        db.exec("DELETE FROM t");
        written = 0;
        commits.clear();
        BatchTransaction batch(db, 100);
        while (written < 250) {
            const int rowsNow = std::min({batch.makeRoom(), set, int(250 - written)});
            batch.countRows(rowsNow);
            write(rowsNow);
        }
        batch.commit();
        EXPECT_EQ(commits, (std::vector<long long>{100, 201, 250}));
        EXPECT_FALSE(db.inTransaction());
    }
}

TEST_F(Lotes, ARollbackDropsOnlyTheOpenBatchAndARestartCountsAfresh) {
    {
        BatchTransaction batch(db, 100);
        for (int i = 0; i < 130; ++i) {
            batch.countRow();
            write(1);
        }
        batch.rollback();
        EXPECT_FALSE(db.inTransaction()) << "rolled back before any message";
        EXPECT_EQ(rows(), 100);

        batch.restart();
        for (int i = 0; i < 150; ++i) {
            batch.countRow();
            write(1);
        }
        EXPECT_EQ(commits.back(), 230) << "the restarted batch held 100 rows again";
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(), 200) << "the unfinished batch was rolled back on destruction";
}

}  // namespace
}  // namespace zim
