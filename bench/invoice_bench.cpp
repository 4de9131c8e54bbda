// The invoice grid's work at realistic sizes, with every invoice rule and
// calculated field attached, each cost measured against its own baseline in
// the same run (the same work on a service of 100 invoices, or the same rows
// through raw SQLite). What matters is the ratio.
//
//   zim_invoice_bench            sizes of 100 and 100000 invoices
//   zim_invoice_bench --tiny     sizes of 20 and 200, one pass (ctest)
//   zim_invoice_bench --check    exit status 1 when a ratio is out of its bound
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "records/invoice_listing.h"
#include "records/totals.h"
#include "reports/summaries.h"
#include "store/database.h"
#include "ratio_report.h"
#include "support/document_rows.h"
#include "synthetic_month_bench.h"

namespace {

using zim::Cursor;
using zim::Date;

bool tiny = false;

// The declarant, month 03/2006 and service 01011 of the document-row
// fixture, with `rows` valid invoices written by plain SQL, and the service's
// invoice view open as the grid leaves it.
struct World {
    zim::test::ZimWorld w;
    explicit World(int rows) {
        zim::test::declareMonth(w, "03/2006");
        w.dtm->DBZIM.run(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
            "IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM, VL_DED_NF, CD_CNPJ_CPF_TOM, NM_MUNI_NF) "
            "SELECT ?, ?, 'NFS', 'A', i, '2006-03-01', 'N', '01011', 'T', printf('2006-03-%02d', 1 + i % 28), "
            "100 + i % 900, 2, 0, 0, '11444777000161', 'ÁGUA ROXA' FROM n",
            {rows, zim::test::kDeclarantCnpj, zim::test::kDeclarantCcm});
        Cursor& df = w.dtm->tblDado_Fiscal;
        if (!df.locate({"TP_DF", "NR_SERV"}, {"N", "01011"})) throw std::runtime_error("service not found");
        w.dtm->tblNF_emitida.open();
    }
    Cursor& nf() { return w.dtm->tblNF_emitida; }
    // The invoices a repetition posted go (numbers above a million, which
    // the world as made never has), so the next one finds the same rows.
    void dropPosted() {
        for (const char* table : {"nf_complemento", "deducao", "nf_emitida"})
            w.dtm->DBZIM.run(std::string("DELETE FROM ") + table + " WHERE NR_NF > 1000000");
        if (nf().active()) nf().refresh();
    }
};

// One world per size, made on first use and shared by the repetitions of
// every benchmark on it.
World& mundo(int rows) { return zimbench::porTamanho<World>(rows); }

void PostInvoiceWithRules(benchmark::State& state) {
    World& world = mundo(int(state.range(0)));
    Cursor& nf = world.nf();
    if (!nf.active()) nf.open();
    static std::mt19937 rng(1);
    long long number = 1000000;
    // Typing into an open grid: the view was read to its end once, by its
    // first append (zim_bench measures that reading apart, ReadToEnd).
    nf.last();
    for (auto _ : state) {
        nf.append();
        zim::test::fillInvoice(nf, ++number, Date(2006, 3, 1 + rng() % 28));  // lands anywhere in the view
        nf.post();
    }
    world.dropPosted();
}

// Opening the service in the grid and painting its first screen: every
// visible column, the calculated ones included.
void OpenGridFirstScreen(benchmark::State& state) {
    Cursor& nf = mundo(int(state.range(0))).nf();
    for (auto _ : state) {
        nf.close();
        nf.open();
        for (int r = 0; r < 30 && r < nf.viewRowsRead(); ++r) benchmark::DoNotOptimize(nf.rowValues(nf.viewRowid(r)));
    }
}

void ListInvoices(benchmark::State& state) {
    World& world = mundo(int(state.range(0)));
    for (auto _ : state) {
        std::ostringstream out;
        zim::ListaNotas(*world.w.dtm, out);
        benchmark::DoNotOptimize(out.str().size());
    }
}

// The month's "ISS Devido" summary: its queries group the month's invoices.
void IssDueSummary(benchmark::State& state) {
    World& world = mundo(int(state.range(0)));
    const zim::ChaveResumo chave{zim::test::kDeclarantCnpj, zim::test::kDeclarantCcm, Date(2006, 3, 1)};
    for (auto _ : state) benchmark::DoNotOptimize(zim::ResumoIssDevido(*world.w.dtm, chave).totais.size());
}

// The same rows, every field, in the view's order, straight from SQLite.
void RawSelectOfTheService(benchmark::State& state) {
    World& world = mundo(int(state.range(0)));
    auto& db = world.w.dtm->DBZIM;
    for (auto _ : state) {
        auto st = db.prepared(
            "SELECT * FROM nf_emitida WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = '2006-03-01' AND "
            "TP_DF = 'N' AND NR_SERV = '01011' ORDER BY DT_EMIS_NF, TP_NF, TP_SERIE_NF, NR_NF");
        st->bind(1, zim::test::kDeclarantCnpj);
        st->bind(2, zim::test::kDeclarantCcm);
        std::size_t n = 0;
        while (st->step()) n += st->column(4).asString().size();
        benchmark::DoNotOptimize(n);
    }
}

// "Calcular Imposto" of the invoices sub-tab on the synthetic month's
// service of 100k invoices (every tenth with deductions), its view open as
// the fiscal tab leaves it.
struct MesDoCalculo : zimbench::MesDeBancada {
    explicit MesDoCalculo(int notas) : MesDeBancada(notas) {
        zim::Tdtm& dtm = *w.dtm;
        dtm.tblDeclarante.open();
        dtm.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {mes.cnpj, mes.ccm});
        dtm.tblDeclaracao_Servico.open();
        dtm.tblDeclaracao_Servico.locate({"DT_MES"}, {month()});
        dtm.tblDado_Fiscal.open();
        if (!dtm.tblDado_Fiscal.locate({"TP_DF", "NR_SERV"}, {"N", "01011"})) throw std::runtime_error("service");
        dtm.tblNF_emitida.open();
    }
};

// Each press finds the view as the grid leaves it: opened, its first screen read.
void InvoiceTotals(benchmark::State& state) {
    auto& m = zimbench::porTamanho<MesDoCalculo>(int(state.range(0)));
    Cursor& nf = m.w.dtm->tblNF_emitida;
    for (auto _ : state) {
        state.PauseTiming();
        nf.close();
        nf.open();
        state.ResumeTiming();
        benchmark::DoNotOptimize(zim::TotaisNF(*m.w.dtm).iss.tenThousandths());
    }
}

// The same invoices' values added in ten-thousandths by SQLite alone.
void RawSumOfTheService(benchmark::State& state) {
    auto& m = zimbench::porTamanho<MesDoCalculo>(int(state.range(0)));
    for (auto _ : state) {
        auto st = m.w.dtm->DBZIM.prepared(
            "SELECT SUM(ROUND(VL_NF * 10000)), SUM(ROUND(VL_NF * PC_ISS_NF * 100)) FROM nf_emitida WHERE "
            "CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = 'N' AND NR_SERV = '01011'");
        st->bind(1, m.mes.cnpj);
        st->bind(2, m.mes.ccm);
        st->bind(3, zim::Value(m.month()));
        benchmark::DoNotOptimize(st->step() ? st->column(0).asInt() : 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const zimbench::Options options = zimbench::initialize(argc, argv);
    tiny = options.tiny;
    const bool check = options.check;

    // Each side runs `repeticoes` times, its repetitions shuffled with every
    // other side's; the ratios are of medians.
    const int small = tiny ? 20 : 100, large = tiny ? 200 : 100000;
    const int repeticoes = tiny ? 1 : 15, longas = tiny ? 1 : 9;
    const int posts = tiny ? 1 : 100, opens = tiny ? 1 : 100;
    using zimbench::side;
    for (int rows : {small, large}) {
        side("PostInvoiceWithRules", PostInvoiceWithRules, rows, posts, repeticoes, benchmark::kMicrosecond);
        side("OpenGridFirstScreen", OpenGridFirstScreen, rows, opens, repeticoes, benchmark::kMicrosecond);
    }
    // The whole-service sides read every row: one pass per repetition.
    const std::pair<const char*, zimbench::Funcao> inteiras[] = {
        {"ListInvoices", ListInvoices},   {"RawSelectOfTheService", RawSelectOfTheService},
        {"IssDueSummary", IssDueSummary}, {"InvoiceTotals", InvoiceTotals},
        {"RawSumOfTheService", RawSumOfTheService}};
    for (const auto& [nome, f] : inteiras) side(nome, f, large, 1, longas, benchmark::kMillisecond);

    zimbench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto at = zimbench::runName;
    const std::vector<zimbench::Ratio> ratios = {
        {"post an invoice with all its rules, 100k vs 100 in the service", at("PostInvoiceWithRules", large),
         at("PostInvoiceWithRules", small), 1.5},
        {"open the grid's service and read its first screen, 100k vs 100", at("OpenGridFirstScreen", large),
         at("OpenGridFirstScreen", small), 2.0},
        {"nota listar of 100k invoices vs a raw select of the same rows", at("ListInvoices", large),
         at("RawSelectOfTheService", large), 3.0},
        {"ISS Devido summary of a 100k-invoice month vs a raw select of its rows", at("IssDueSummary", large),
         at("RawSelectOfTheService", large), 2.0},
        {"Calcular Imposto of a 100k-invoice service vs a raw SUM in ten-thousandths", at("InvoiceTotals", large),
         at("RawSumOfTheService", large), 4.0},
    };
    const bool ok = zimbench::reportRatios(collector, ratios);
    return check && !ok ? 1 : 0;
}
