// A view read only in part: opening reads a first chunk and the rest comes
// as it is needed. Whatever happens to the store while the view is half
// read (a post, a delete, a rollback, another connection writing), the view
// must end up with each of its rows once, in the index's order, and must hold
// no statement open that would keep the other connection out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "store/cursor.h"
#include "store/database.h"
#include "support/fixture.h"

namespace zim {
namespace {

using test::ZimWorld;

const std::string CNPJ = "11222333000181";
const std::string CCM = "12345678";
constexpr int kRows = 700;  // several chunks

void writeInvoice(Database& db, int nr, unsigned day, const std::string& tpNf = "NFS") {
    db.run("INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
           "IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM, VL_DED_NF) "
           "VALUES (?, ?, ?, 'A', ?, '2006-03-01', 'N', '01011', 'N', ?, 100, 5, 0, ?)",
           {CNPJ, CCM, tpNf, nr, Date(2006, 3, day).iso(), nr % 3 == 0 ? Value() : Value(nr % 7)});
}

std::vector<std::int64_t> viewRowids(Cursor& c) {
    std::vector<std::int64_t> out;
    for (int r = 0; r < c.viewRowCount(); ++r) out.push_back(c.viewRowid(r));
    return out;
}

// The service's invoices in the invoice view's order, straight from SQLite.
std::vector<std::int64_t> storedOrder(Database& db) {
    std::vector<std::int64_t> out;
    Statement st(db,
                 "SELECT rowid FROM nf_emitida WHERE NR_SERV = '01011' ORDER BY CD_CNPJ_CPF_DEC COLLATE NOCASE, "
                 "CD_CCM_DEC COLLATE NOCASE, DT_MES COLLATE NOCASE, TP_DF COLLATE NOCASE, NR_SERV COLLATE NOCASE, "
                 "DT_EMIS_NF COLLATE NOCASE, TP_NF COLLATE NOCASE, TP_SERIE_NF COLLATE NOCASE, NR_NF, rowid");
    while (st.step()) out.push_back(st.column(0).asInt());
    return out;
}

class HalfReadView : public ::testing::Test {
public:
    void SetUp() override {
        w.addDeclarant(CNPJ, CCM);
        w.addMonth(CNPJ, CCM, "03/2006");
        w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "01011");
        Transaction t(db());
        for (int k = 0; k < kRows; ++k) writeInvoice(db(), 1000 + k, unsigned(1 + k % 28), k % 2 ? "NFS" : "nfe");
        t.commit();
        w.dtm->tblDeclaracao_Servico.open();
        w.dtm->tblDado_Fiscal.open();
        nf().open();
    }
    Database& db() { return w.dtm->DBZIM; }
    Cursor& nf() { return w.dtm->tblNF_emitida; }
    ZimWorld w{test::ModuleRules::None};
};

TEST_F(HalfReadView, OpeningReadsOnlyAFirstChunkAndTheRestComesInOrder) {
    EXPECT_FALSE(nf().allRowsRead());
    EXPECT_LT(nf().viewRowsRead(), kRows);
    EXPECT_EQ(viewRowids(nf()), storedOrder(db()));
    nf().last();
    EXPECT_EQ(nf().recNo(), kRows - 1);
}

// Each change meets the view half read; the view then holds exactly the
// stored rows in order (each once), and the grid's notices stayed in step.
TEST_F(HalfReadView, ChangesWhileHalfReadLeaveEveryRowOnceInOrder) {
    struct Case {
        const char* what;
        std::function<void(HalfReadView&)> change;
    };
    const std::vector<Case> cases = {
        {"a new row typed at the top that belongs far down",
         [](HalfReadView& t) {
             t.nf().insert();
             t.nf().set("TP_NF", "NFS");
             t.nf().set("TP_SERIE_NF", "A");
             t.nf().set("NR_NF", 5);
             t.nf().set("IN_SIT_NF", "N");
             t.nf().set("DT_EMIS_NF", Date(2006, 3, 28));
             t.nf().set("VL_NF", 1.0);
             t.nf().set("PC_ISS_NF", 5.0);
             t.nf().set("VL_ISS_TOM", 0.0);
             t.nf().post();
             EXPECT_EQ(t.nf().viewRowid(t.nf().viewPosition()), t.nf().currentRowid());
         }},
        {"a row at the top edited to go far down",
         [](HalfReadView& t) {
             t.nf().edit();
             t.nf().set("DT_EMIS_NF", Date(2006, 3, 27));
             t.nf().post();
         }},
        {"the current row deleted",
         [](HalfReadView& t) {
             t.nf().moveTo(3);
             t.nf().remove();
         }},
        {"a transaction of this connection rolled back",
         [](HalfReadView& t) {
             t.nf().moveTo(40);
             t.db().begin();
             writeInvoice(t.db(), 1, 28);
             t.db().rollback();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nf().close();
        nf().open();
        ASSERT_FALSE(nf().allRowsRead());
        std::vector<std::int64_t> mirror;
        for (int r = 0; r < nf().viewRowsRead(); ++r) mirror.push_back(nf().viewRowid(r));
        // What a grid showing the first rows keeps from the notices.
        Subscription sub = nf().subscribe([&](Cursor& v, const CursorNotice& n) {
            if (n.event == CursorEvent::RowInserted && n.row <= int(mirror.size()))
                mirror.insert(mirror.begin() + n.row, v.viewRowid(n.row));
            if (n.event == CursorEvent::RowRemoved && n.row < int(mirror.size())) mirror.erase(mirror.begin() + n.row);
            if (n.event == CursorEvent::DataSetChanged) {
                mirror.clear();
                for (int r = 0; r < v.viewRowsRead(); ++r) mirror.push_back(v.viewRowid(r));
            }
        });
        c.change(*this);
        const auto stored = storedOrder(db());
        const auto rows = viewRowids(nf());
        EXPECT_EQ(rows, stored);
        ASSERT_LE(mirror.size(), rows.size());
        EXPECT_TRUE(std::equal(mirror.begin(), mirror.end(), rows.begin()));
    }
}

// The other connection writes while the view is half read: it is not kept
// out, this connection sees what it committed, and reading on brings the
// rows it added past what was read, each once, without a row it deleted.
TEST_F(HalfReadView, AnotherConnectionWritesWhileTheViewIsHalfRead) {
    Database& other = w.clone->DBZIMClone;
    // Not the highest rowid, which SQLite would give the next new row again.
    const std::int64_t unreadOne = storedOrder(db())[kRows - 10];
    other.run("DELETE FROM nf_emitida WHERE rowid = ?", {unreadOne});
    writeInvoice(other, 2, 28);  // past what was read
    writeInvoice(other, 3, 1);   // among what was read: shown after a refresh
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM nf_emitida").asInt(), kRows + 1);
    writeInvoice(db(), 4, 28);  // this connection still writes after the other one did

    const auto rows = viewRowids(nf());
    EXPECT_EQ(std::set<std::int64_t>(rows.begin(), rows.end()).size(), rows.size());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), unreadOne), 0);
    EXPECT_EQ(rows.size(), size_t(kRows + 1));  // all but the row added among those read
    nf().refresh();
    EXPECT_EQ(viewRowids(nf()), storedOrder(db()));
}

// Opening read the first rows' fields along with the row set. A row written
// since, by this connection through any statement or by another one before
// the view moves to it, shows as stored, not as the opening read it.
TEST_F(HalfReadView, RowsReadWhenTheViewOpenedShowWhatIsStoredSince) {
    const std::vector<std::int64_t> order = storedOrder(db());
    w.clone->DBZIMClone.run("UPDATE nf_emitida SET VL_NF = 555 WHERE rowid = ?", {order[2]});
    nf().moveTo(2);
    EXPECT_EQ(nf().asDouble("VL_NF"), 555);

    db().run("UPDATE nf_emitida SET VL_NF = 777 WHERE rowid = ?", {order[1]});
    EXPECT_EQ(nf().viewRow(1)[size_t(nf().handle("VL_NF"))].asDouble(), 777);
}

// Orders whose keys repeat, hold nulls or differ only in case: reading on
// from the last row read must neither skip nor repeat a row.
TEST_F(HalfReadView, ReadingOnFollowsEveryKindOfOrder) {
    struct Case {
        std::vector<std::string> order;
        bool noCase;
        const char* sql;
    };
    const std::vector<Case> cases = {
        {{"VL_DED_NF"}, false, "VL_DED_NF, rowid"},
        {{"VL_DED_NF", "TP_NF"}, true, "VL_DED_NF COLLATE NOCASE, TP_NF COLLATE NOCASE, rowid"},
        {{"TP_NF", "VL_DED_NF"}, true, "TP_NF COLLATE NOCASE, VL_DED_NF COLLATE NOCASE, rowid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Cursor v(db(), tableDef("nf_emitida"), "tblTeste");
        v.setOrderFields(c.order, c.noCase);
        v.open();
        ASSERT_FALSE(v.allRowsRead());
        std::vector<std::int64_t> expected;
        Statement st(db(), std::string("SELECT rowid FROM nf_emitida ORDER BY ") + c.sql);
        while (st.step()) expected.push_back(st.column(0).asInt());
        std::vector<std::int64_t> stepped;
        for (v.first(); !v.eof(); v.next()) stepped.push_back(v.currentRowid());
        EXPECT_EQ(stepped, expected);
    }
}

}  // namespace
}  // namespace zim
