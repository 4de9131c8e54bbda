// The data layer at realistic sizes, each cost measured against its own
// baseline in the same run: the same work on a small view, or the same rows
// through raw SQLite. What matters is the ratio; the program prints it with
// the bound it must stay within.
//
//   zim_bench            sizes of 100 and 100000 rows
//   zim_bench --tiny     sizes of 20 and 200, one pass (ctest: keeps it building and running)
//   zim_bench --check    exit status 1 when a ratio is out of its bound
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/progress.h"
#include "declarants/deletion.h"
#include "store/database.h"
#include "ratio_report.h"
#include "support/fixture.h"

namespace {

using zim::Cursor;
using zim::Date;
using zim::Value;

const std::string CNPJ = "11222333000181";
const std::string CCM = "12345678";

bool tiny = false;
int smallRows() { return tiny ? 20 : 100; }
int largeRows() { return tiny ? 200 : 100000; }

// One declarant, month 03/2006 and services 01011 (invoices) and 02011
// (tickets), with `rows` invoices or tickets written by plain SQL.
struct World {
    zim::test::ZimWorld w{zim::test::ModuleRules::None};  // the data layer alone
    explicit World(int invoices, int tickets = 0) {
        w.addDeclarant(CNPJ, CCM);
        w.addMonth(CNPJ, CCM, "03/2006");
        w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "01011");
        w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "02011");
        w.dtm->DBZIM.run(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
            "IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM) "
            "SELECT ?, ?, 'NFS', 'A', i, '2006-03-01', 'N', '01011', 'N', "
            "printf('2006-03-%02d', 1 + i % 28), 100, 5, 0 FROM n",
            {invoices, CNPJ, CCM});
        w.dtm->DBZIM.run(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO ingresso (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_ING, DT_MES, TP_DF, NR_SERV, TP_ING, DT_ING, "
            "NR_INI_ING, NR_FIM_ING, QT_ING, PC_ISS_ING) "
            "SELECT ?, ?, i, '2006-03-01', 'N', '02011', 'H', printf('2006-03-%02d', 1 + i % 28), i * 10, "
            "i * 10 + 9, 10, 5 FROM n",
            {tickets, CNPJ, CCM});
        w.dtm->tblDeclaracao_Servico.open();
        w.dtm->tblDado_Fiscal.open();
    }
    zim::Tdtm& d() { return *w.dtm; }
    void service(const char* code) {
        if (!d().tblDado_Fiscal.locate({"NR_SERV"}, {code})) throw std::runtime_error("service not found");
    }
    // The view of a service, open.
    Cursor& view(const char* code, Cursor& c) {
        service(code);
        if (!c.active()) c.open();
        return c;
    }
    Cursor& invoices() { return view("01011", d().tblNF_emitida); }
    Cursor& tickets() { return view("02011", d().tblIngressoChancelado); }
    // What a repetition appended goes, so the next one finds the same rows
    // (series B invoices and tickets from number 10000000 are never in the
    // world as made).
    void dropAppended() {
        d().DBZIM.run("DELETE FROM nf_emitida WHERE TP_SERIE_NF = 'B'");
        d().DBZIM.run("DELETE FROM ingresso WHERE NR_INI_ING >= 10000000");
        for (Cursor* c : {&d().tblNF_emitida, &d().tblIngressoChancelado})
            if (c->active()) c->refresh();
    }
};

// One world per size, made on first use and shared by the repetitions of
// every benchmark that reads or appends to it: each repetition then meets
// the same rows, made once, whatever ran before it.
World& mundo(int invoices, int tickets) {
    static std::map<std::pair<int, int>, std::unique_ptr<World>> mundos;
    auto& m = mundos[{invoices, tickets}];
    if (!m) m = std::make_unique<World>(invoices, tickets);
    return *m;
}

void fillInvoice(Cursor& nf, int number, unsigned day) {
    nf.set("TP_NF", "NFS");
    nf.set("TP_SERIE_NF", "B");
    nf.set("NR_NF", number);
    nf.set("IN_SIT_NF", "N");
    nf.set("DT_EMIS_NF", Date(2006, 3, day));
    nf.set("VL_NF", 100.0);
    nf.set("PC_ISS_NF", 5.0);
    nf.set("VL_ISS_TOM", 0.0);
}

void AppendInvoice(benchmark::State& state) {
    World& world = mundo(int(state.range(0)), 0);
    Cursor& nf = world.invoices();
    static std::mt19937 rng(1);
    int number = 0;
    // A session of typing into an open grid: the view was read to its end
    // once, by its first append (measured apart, ReadToEnd), before these.
    nf.last();
    for (auto _ : state) {
        nf.append();
        fillInvoice(nf, ++number, 1 + rng() % 28);  // a day anywhere in the month: the row lands anywhere
        nf.post();
    }
    world.dropAppended();
}

void GridRowChange(benchmark::State& state) {
    Cursor& nf = mundo(int(state.range(0)), 0).invoices();
    static std::mt19937 rng(2);
    const int rows = nf.recordCount();
    for (auto _ : state) {
        nf.moveTo(int(rng() % unsigned(rows)));
        nf.edit();
        nf.set("VL_NF", double(100 + rng() % 900));
        nf.post();
    }
}

// Opening the invoice view of a service and reading its first screen.
constexpr int kScreen = 30;
void OpenFirstScreen(benchmark::State& state) {
    Cursor& nf = mundo(int(state.range(0)), 0).invoices();
    for (auto _ : state) {
        nf.close();
        nf.open();
        for (int r = 0; r < kScreen && r < nf.viewRowsRead(); ++r) benchmark::DoNotOptimize(nf.viewRow(r));
    }
}

// The service's invoices in the view's order, straight from SQLite: the
// columns named, then `rest` (a LIMIT or nothing). A statement is prepared,
// bound and stepped to its end each time, every column read.
void RawSelectOfTheView(benchmark::State& state, const std::string& columns, const std::string& rest) {
    auto& db = mundo(int(state.range(0)), 0).d().DBZIM;
    const std::string sql =
        "SELECT " + columns + " FROM nf_emitida WHERE CD_CNPJ_CPF_DEC COLLATE NOCASE = ? AND CD_CCM_DEC COLLATE "
        "NOCASE = ? AND DT_MES COLLATE NOCASE = ? AND TP_DF COLLATE NOCASE = ? AND NR_SERV COLLATE NOCASE = ? ORDER BY "
        "CD_CNPJ_CPF_DEC COLLATE NOCASE, CD_CCM_DEC COLLATE NOCASE, DT_MES COLLATE NOCASE, TP_DF COLLATE NOCASE, "
        "NR_SERV COLLATE NOCASE, DT_EMIS_NF COLLATE NOCASE, TP_NF COLLATE NOCASE, TP_SERIE_NF COLLATE NOCASE, "
        "NR_NF COLLATE NOCASE, rowid" + rest;
    for (auto _ : state) {
        zim::Statement st(db, sql);
        int i = 1;
        for (const char* v : {CNPJ.c_str(), CCM.c_str(), "2006-03-01", "N", "01011"}) st.bind(i++, Value(v));
        while (st.step())
            for (int c = 0; c < st.columnCount(); ++c) benchmark::DoNotOptimize(st.column(c));
    }
}

// The same screen of rows in the same order, every field.
void RawFirstScreen(benchmark::State& state) {
    RawSelectOfTheView(state, "*", " LIMIT " + std::to_string(kScreen));
}

// Reading a view to its end, as its first append or Ctrl+End does: every
// row's place in the order, read once per opening.
void ReadToEnd(benchmark::State& state) {
    Cursor& nf = mundo(int(state.range(0)), 0).invoices();
    for (auto _ : state) {
        nf.close();
        nf.open();
        nf.last();
    }
}

// The same rows' order keys in the same order.
void RawKeys(benchmark::State& state) {
    RawSelectOfTheView(state, "DT_EMIS_NF, TP_NF, TP_SERIE_NF, NR_NF, rowid", "");
}

void AppendTicket(benchmark::State& state) {
    World& world = mundo(0, int(state.range(0)));
    Cursor& ing = world.tickets();
    static std::mt19937 rng(3);
    std::int64_t first = 10000000;
    ing.last();  // read to its end once, as in AppendInvoice
    for (auto _ : state) {
        ing.append();
        ing.set("TP_ING", "H");
        ing.set("DT_ING", Date(2006, 3, 1 + rng() % 28));
        ing.set("NR_INI_ING", first);
        ing.set("NR_FIM_ING", first + 9);
        ing.set("QT_ING", 10);
        ing.set("PC_ISS_ING", 5.0);
        ing.post();
        first += 10;
    }
    world.dropAppended();
}

// Deleting the month with its service of `rows` invoices, as the fiscal tab does.
void DeleteMonth(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(int(state.range(0)));
        zim::Progress quiet;
        state.ResumeTiming();
        if (!zim::ExcluiIncidencia(*world->w.clone, world->w.prompter, quiet, CNPJ, CCM, Date(2006, 3, 1)))
            state.SkipWithError("deletion failed");
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

// The same rows deleted by hand-written set statements in batches of 100
// invoices (with their complements and deductions), committed per batch.
void RawDeleteMonth(benchmark::State& state) {
    const std::string month = " WHERE CD_CNPJ_CPF_DEC = ?1 AND CD_CCM_DEC = ?2 AND DT_MES = ?3";
    const std::string key = month + " AND TP_DF = 'N' AND NR_SERV = '01011'";
    const std::string next100 = "SELECT rowid FROM nf_emitida" + key + " ORDER BY rowid LIMIT 100";
    const std::string invoiceKey = "CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF";
    const std::string next100Keys = "SELECT " + invoiceKey + " FROM nf_emitida" + key + " ORDER BY rowid LIMIT 100";
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(int(state.range(0)));
        world->d().tblDado_Fiscal.close();
        world->d().tblDeclaracao_Servico.close();
        auto& db = world->w.clone->DBZIMClone;
        state.ResumeTiming();
        {
            zim::Statement complements(db, "DELETE FROM nf_complemento WHERE (" + invoiceKey + ") IN (" + next100Keys + ")");
            zim::Statement deductions(db, "DELETE FROM deducao WHERE (" + invoiceKey + ") IN (" + next100Keys + ")");
            zim::Statement invoices(db, "DELETE FROM nf_emitida WHERE rowid IN (" + next100 + ")");
            auto run = [&](zim::Statement& st) {
                st.bind(1, Value(CNPJ));
                st.bind(2, Value(CCM));
                st.bind(3, Value("2006-03-01"));
                while (st.step()) {}
                st.reset();
                return sqlite3_changes(db.handle());
            };
            for (;;) {
                zim::Transaction tx(db);
                run(complements);
                run(deductions);
                const int deleted = run(invoices);
                tx.commit();
                if (deleted == 0) break;
            }
            zim::Transaction tx(db);
            // The month's tickets go before their services, as in the routine:
            // the store keeps no ticket without its declared service.
            db.run("DELETE FROM ingresso" + month, {CNPJ, CCM, "2006-03-01"});
            db.run("DELETE FROM dado_fiscal" + month, {CNPJ, CCM, "2006-03-01"});
            db.run("DELETE FROM declaracao_servico" + month, {CNPJ, CCM, "2006-03-01"});
            tx.commit();
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

// --- ratios ---------------------------------------------------------------------------

}  // namespace

int main(int argc, char** argv) {
    const zimbench::Options options = zimbench::initialize(argc, argv);
    tiny = options.tiny;
    const bool check = options.check;

    // Each side runs `repeticoes` times, its repetitions shuffled with every
    // other side's; the ratios are of medians.
    const int small = smallRows(), large = largeRows();
    const int repeticoes = tiny ? 1 : 15;
    const int edits = tiny ? 1 : 200, opens = tiny ? 1 : 200;
    using zimbench::side;
    for (int rows : {small, large}) {
        side("AppendInvoice", AppendInvoice, rows, edits, repeticoes, benchmark::kMicrosecond);
        side("GridRowChange", GridRowChange, rows, edits, repeticoes, benchmark::kMicrosecond);
        side("AppendTicket", AppendTicket, rows, edits, repeticoes, benchmark::kMicrosecond);
    }
    // Each deletion builds its month first (not timed): one per repetition.
    const int deletions = tiny ? 1 : 7;
    side("DeleteMonth", DeleteMonth, large, 1, deletions, benchmark::kMillisecond);
    side("RawDeleteMonth", RawDeleteMonth, large, 1, deletions, benchmark::kMillisecond);
    side("OpenFirstScreen", OpenFirstScreen, large, opens, repeticoes, benchmark::kMicrosecond);
    side("RawFirstScreen", RawFirstScreen, large, opens, repeticoes, benchmark::kMicrosecond);
    const int reads = tiny ? 1 : 5;
    side("ReadToEnd", ReadToEnd, large, reads, repeticoes, benchmark::kMillisecond);
    side("RawKeys", RawKeys, large, reads, repeticoes, benchmark::kMillisecond);

    zimbench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto at = zimbench::runName;
    const std::vector<zimbench::Ratio> ratios = {
        {"append an invoice, 100k vs 100 in the service", at("AppendInvoice", large), at("AppendInvoice", small), 1.5},
        {"grid row change (edit, post, move), 100k vs 100", at("GridRowChange", large), at("GridRowChange", small), 1.5},
        {"open a 100k view and read its first screen vs a raw ordered select of that screen",
         at("OpenFirstScreen", large), at("RawFirstScreen", large), 2.0},
        {"append a ticket, 100k vs 100", at("AppendTicket", large), at("AppendTicket", small), 1.5},
        {"delete a month of 100k invoices vs raw set deletes in the same batches", at("DeleteMonth", large),
         at("RawDeleteMonth", large), 1.5},
        {"read a 100k view to its end (first append, Ctrl+End) vs a raw ordered select of its keys",
         at("ReadToEnd", large), at("RawKeys", large), 2.0},
    };
    const bool ok = zimbench::reportRatios(collector, ratios);
    return check && !ok ? 1 : 0;
}
