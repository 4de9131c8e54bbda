// The start-up refresh of the service reference tables from the update
// tables: when it runs, how it commits, what it copies and how it fails.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/reference_update.h"
#include "support/fixture.h"

namespace zim {
namespace {

using test::ZimWorld;

// Rows written to servico and servico_detalhe, and how many had been written
// at each commit of the connection.
class WriteLog {
public:
    // Both hooks belong to the connection, not to this object, so installing them replaces any
    // hook set earlier on the same handle. Only one WriteLog should be alive per connection at a
    // time.
    explicit WriteLog(Database& db) : h_(db.handle()) {
        sqlite3_update_hook(h_, &WriteLog::onWrite, this);
        sqlite3_commit_hook(h_, &WriteLog::onCommit, this);
    }
    // Clears both hooks so the connection never calls back into a destroyed WriteLog. Tests create
    // the log after setup and let it die before the world does.
    ~WriteLog() {
        sqlite3_update_hook(h_, nullptr, nullptr);
        sqlite3_commit_hook(h_, nullptr, nullptr);
    }
    // written is a running count of row changes on the two reference tables. Each entry in commits
    // is the value written had when a commit went through.
    long long written = 0;
    std::vector<long long> commits;

private:
    // The update hook fires once per inserted, updated or deleted row. Changes to any other table,
    // such as the servico_1 and servico_detalhe_1 update tables, are not counted.
    static void onWrite(void* self, int, const char*, const char* table, sqlite3_int64) {
        if (!std::strcmp(table, "servico") || !std::strcmp(table, "servico_detalhe"))
            ++static_cast<WriteLog*>(self)->written;
    }
    // Returning 0 lets the commit proceed. A nonzero return would turn the commit into a rollback.
    static int onCommit(void* self) {
        auto* log = static_cast<WriteLog*>(self);
        log->commits.push_back(log->written);
        return 0;
    }
    // Borrowed from the Database; the log never closes it.
    sqlite3* h_;
};

// Replaces the update tables by a version row, `services` codes 90001... and
// `details` periods: one per code from 2006, then second periods from 2007.
void offerUpdate(ZimWorld& w, const std::string& version, int services, int details) {
    Database& db = w.dtm->DBZIM;
    // Emptying both update tables first means the reference update sees exactly the rows offered
    // here and none of the fixture's shipped ones.
    db.run("DELETE FROM servico_1");
    db.run("DELETE FROM servico_detalhe_1");
    // The version row has code '0' and carries the version text in its second column, the one a
    // later test changes as DC_SERV.
    db.run("INSERT INTO servico_1 VALUES ('0', ?, '0', '0')", {version});
    // Codes run from 90001 to 90000 + services. For example, services = 250 gives 90001..90250.
    for (int i = 1; i <= services; ++i)
        db.run("INSERT INTO servico_1 VALUES (?, ?, 'M', '90000')",
               {std::to_string(90000 + i), "SERVIÇO " + std::to_string(i)});
    // Period i goes to code 90000 + (i-1) % services + 1. With 250 services and 300 details, i =
    // 1..250 gives 90001..90250 dated 2006-01-01, and i = 251..300 gives 90001..90050 dated
    // 2007-01-01. A services value of 0 with any details would divide by zero.
    for (int i = 1; i <= details; ++i)
        db.run(
            "INSERT INTO servico_detalhe_1 (NR_SERV, DT_INI_SERV, DC_SERV, TP_SERV, PC_ISS_SERV, TP_LIVRO_SERV, "
            "TP_INCID_SERV, DT_VENC_SERV, IN_ISEN_SERV) VALUES (?, ?, 'SERVIÇO', 'M', 5, '01', '1', 10, 'N')",
            {std::to_string(90000 + (i - 1) % services + 1), i <= services ? "2006-01-01" : "2007-01-01"});
}

TEST(ReferenceUpdate, CommitsAtThe101stAnd202ndWrittenRowAndAtTheEnd) {
    ZimWorld w;
    offerUpdate(w, "2099.01.01", 250, 300);
    // Created after offerUpdate so the commits made while filling the update tables are not
    // recorded. commits then holds only the update's own batches.
    WriteLog log(w.dtm->DBZIM);
    ASSERT_TRUE(w.updateReference());
    // 250 services and 300 periods counted; the version row comes last, uncounted.
    EXPECT_EQ(log.commits, (std::vector<long long>{100, 201, 302, 403, 504, 551}));
    // 251 is the 250 offered codes plus the version row with code '0'.
    EXPECT_EQ(w.count("servico"), 251);
    EXPECT_EQ(w.count("servico_detalhe"), 300);
    EXPECT_EQ(LerVersoesTabelas(*w.dtm).servicos, "2099.01.01");
    EXPECT_TRUE(w.prompter.entries().empty());
}

// The trigger aborts the insert of the 150th period, the 400th written row (250 + 150). The batch
// opened after the commit at 302 is rolled back, and the commits at 100, 201 and 302 stay.
TEST(ReferenceUpdate, AFailureRollsBackTheOpenBatchAndKeepsTheCommittedOnes) {
    ZimWorld w;
    offerUpdate(w, "2099.01.01", 250, 300);
    // The 150th period is the 400th written row, in the batch opened at row 303.
    w.dtm->DBZIM.exec(
        "CREATE TRIGGER falha BEFORE INSERT ON servico_detalhe "
        "WHEN NEW.NR_SERV = '90150' BEGIN SELECT RAISE(ABORT, 'falha simulada'); END");
    EXPECT_FALSE(w.updateReference());
    EXPECT_EQ(w.prompter.entries(), (std::vector<RecordingPrompter::Entry>{
                                        {"error", "Sistema ZIM não foi atualizado corretamente!", ""}}));
    EXPECT_EQ(w.count("servico"), 250) << "services committed, version row not written";
    // 302 committed rows minus the 250 services leaves 52 periods.
    EXPECT_EQ(w.count("servico_detalhe"), 52) << "periods of rows 251 to 302 committed";
    // After a failure both reference tables are left closed.
    EXPECT_FALSE(w.dtm->tblServicos.active());
    EXPECT_FALSE(w.dtm->tblServico_detalhe.active());
}

// An update that failed part-way runs again at the next start, also when it
// was the very first one and no version row was ever written.
TEST(ReferenceUpdate, AnUpdateThatFailedIsRetriedAtTheNextStart) {
    for (bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "installed version 2026.12.01");
        ZimWorld w;
        if (!firstStart) {
            // On the non-first run, a first successful update installs the shipped version. That
            // gives `before` a real version text to be compared against.
            ASSERT_TRUE(w.updateReference());
        }
        std::string before = LerVersoesTabelas(*w.dtm).servicos;
        offerUpdate(w, "2099.01.01", 250, 300);
        w.dtm->DBZIM.exec(
            "CREATE TRIGGER falha BEFORE INSERT ON servico_detalhe "
            "WHEN NEW.NR_SERV = '90150' BEGIN SELECT RAISE(ABORT, 'falha simulada'); END");
        EXPECT_FALSE(w.updateReference());
        // Keeping the old version is what makes the next start retry, since the update only runs
        // while the installed text is smaller than the offered one.
        EXPECT_EQ(LerVersoesTabelas(*w.dtm).servicos, before) << "the version is not advanced";

        // Dropping the trigger removes the failure, and clearing the prompter makes the check at
        // the end see only the retry's messages.
        w.dtm->DBZIM.exec("DROP TRIGGER falha");
        w.prompter.clear();
        ASSERT_TRUE(w.updateReference());
        // 300 and not 352: the retried update replaces the periods, so the 52 committed by the
        // failed run are not kept twice.
        EXPECT_EQ(w.count("servico_detalhe"), 300);
        EXPECT_EQ(LerVersoesTabelas(*w.dtm).servicos, "2099.01.01");
        EXPECT_TRUE(w.prompter.entries().empty());
    }
}

struct VersionCase {
    // An empty installed text means no version row is inserted (see the `*k.installed` check
    // below), as on a first start.
    const char* installed;  // empty: no version row
    const char* offered;
    bool updates;
};

// Versions compare as byte strings. '1' sorts before '9', so "10" is smaller than "9". 'a' (0x61)
// sorts after 'B' (0x42), so "a" is not smaller. The empty string sorts before any other text.
TEST(ReferenceUpdate, RunsOnlyWhenTheInstalledVersionTextIsSmaller) {
    const std::vector<VersionCase> cases = {
        {"B", "A", false},
        {"A", "A", false},
        {"A", "B", true},
        {"2026.12.01", "2027.01.01", true},
        {"2027.01.01", "2026.12.01", false},
        {"10", "9", true},  // character by character, not as numbers
        {"a", "B", false},  // and with the letter case as it is
        {"", "A", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string("installed '") + k.installed + "', offered '" + k.offered + "'");
        ZimWorld w;
        // One code (90001) and one period make the row counts show plainly whether the update ran.
        offerUpdate(w, k.offered, 1, 1);
        if (*k.installed) w.dtm->DBZIM.run("INSERT INTO servico VALUES ('0', ?, '0', '0')", {k.installed});
        EXPECT_TRUE(w.updateReference());
        // A count of 1 holds only when the offered period was copied in.
        EXPECT_EQ(w.count("servico_detalhe") == 1, k.updates);
        EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT count(*) FROM servico WHERE NR_SERV = '90001'").asInt() == 1, k.updates);
        EXPECT_EQ(LerVersoesTabelas(*w.dtm).servicos, k.updates ? k.offered : k.installed);
        EXPECT_TRUE(w.prompter.entries().empty());
    }
}

TEST(ReferenceUpdate, CopiesServicesAndPeriodsKeepingAnEmptyEndDateNull) {
    ZimWorld w;
    // The first update installs the shipped reference rows. Later lines edit those rows to offer a
    // newer version.
    ASSERT_TRUE(w.updateReference());  // the shipped tables, as at the first start
    Database& db = w.dtm->DBZIM;
    // A code present only in the installed table. The update must leave it in place.
    db.run("INSERT INTO servico VALUES ('96666', 'SÓ NO INSTALADO', 'M', '0')");
    // Raising the offered version text above the installed one makes the second update run.
    db.run("UPDATE servico_1 SET DC_SERV = '2099.01.01' WHERE NR_SERV = '0'");
    db.run("UPDATE servico_1 SET DC_SERV = 'DESCRIÇÃO NOVA', NR_SERV_RECOL = '91234' WHERE NR_SERV = '01011'");
    db.run("DELETE FROM servico_detalhe_1");
    // Three end dates to copy: SQL NULL, an empty string and a real date.
    for (auto [code, fim] : std::vector<std::pair<const char*, Value>>{
             {"01011", Value()}, {"01012", Value("")}, {"01013", Value("2006-06-30")}})
        db.run(
            "INSERT INTO servico_detalhe_1 (NR_SERV, DT_INI_SERV, DT_FIM_SERV, DC_SERV, TP_SERV, PC_ISS_SERV, "
            "TP_LIVRO_SERV, TP_INCID_SERV, DT_VENC_SERV, IN_ISEN_SERV) "
            "VALUES (?, '2006-01-01', ?, 'PERÍODO', 'M', 2.5, '01', '1', 15, 'S')",
            {code, fim});

    ASSERT_TRUE(w.updateReference());
    EXPECT_EQ(db.scalar("SELECT DC_SERV || '|' || NR_SERV_RECOL FROM servico WHERE NR_SERV = '01011'").asString(),
              "DESCRIÇÃO NOVA|91234");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM servico WHERE NR_SERV = '96666'").asInt(), 1)
        << "codes the update lacks are kept";
    EXPECT_EQ(w.count("servico_detalhe"), 3) << "the periods are replaced, not merged";
    // Each period renders as code:type-of-end-date:end-date:rate:due-day:exempt flag. The
    // empty-string end date must arrive as null, like the NULL one, while the real date stays
    // text.
    EXPECT_EQ(db.scalar("SELECT group_concat(NR_SERV || ':' || typeof(DT_FIM_SERV) || ':' || "
                        "coalesce(DT_FIM_SERV, '') || ':' || PC_ISS_SERV || ':' || DT_VENC_SERV || ':' || "
                        "IN_ISEN_SERV, ' ') FROM (SELECT * FROM servico_detalhe ORDER BY NR_SERV)")
                  .asString(),
              "01011:null::2.5:15:S 01012:null::2.5:15:S 01013:text:2006-06-30:2.5:15:S");
}

TEST(ReferenceUpdate, MissingUpdateTableStopsTheProgramWithItsMessage) {
    // A missing table among any of these three makes the update fail before anything is written.
    // The reference tables then stay empty and closed.
    for (const char* table : {"servico_1", "servico_detalhe_1", "estado_municipio_1"}) {
        SCOPED_TRACE(table);
        ZimWorld w;
        w.dtm->DBZIM.exec(std::string("DROP TABLE ") + table);
        EXPECT_FALSE(w.updateReference());
        EXPECT_EQ(w.prompter.texts(), (std::vector<std::string>{"Sistema ZIM não foi atualizado corretamente!"}));
        EXPECT_EQ(w.count("servico"), 0);
        EXPECT_FALSE(w.dtm->tblServicos.active());
    }
}

}  // namespace
}  // namespace zim
