// The month analysis at realistic sizes, against a plain scan of the same
// month's rows taken in the same run, and the memory it takes as the month
// grows: what matters is the ratios.
//
//   zim_analysis_bench            months of 1k, 10k and 100k invoices
//   zim_analysis_bench --tiny     months of 20, 200 and 2000 invoices, one pass (ctest)
//   zim_analysis_bench --check    exit status 1 when a ratio is out of its bound
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "declaration/analysis.h"
#include "ratio_report.h"
#include "synthetic_month_bench.h"
#include "store/database.h"
#include "store/dtm.h"
#include "support/fixture.h"
#include "support/synthetic_month.h"

namespace {

bool tiny = false;

// The synthetic month with the second module placed on it.
struct World : zimbench::MesDeBancada {
    explicit World(int notas) : MesDeBancada(notas) {
        zim::TdtmClone& c = *w.clone;
        c.tblDeclarante.open();
        c.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {mes.cnpj, mes.ccm});
        c.tblDeclaracao_Servico.open();
        c.tblDeclaracao_Servico.locate({"DT_MES"}, {month()});
    }
    // Lines written; a generated month has none but the verdict.
    std::size_t analyse() {
        zim::EstadoAnalise estado;
        std::size_t linhas = 0;
        estado.escreve = [&linhas](const std::string&) { ++linhas; };
        if (zim::AnalisaDeclaracao(*w.clone, month(), estado) != zim::VereditoAnalise::SemResultados)
            throw std::runtime_error("the synthetic month has results");
        return linhas;
    }
};

World& world(int notas) { return zimbench::porTamanho<World>(notas); }

void AnalyseMonth(benchmark::State& state) {
    World& w = world(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(w.analyse());
}

// Every row of every table of the month, every field read, straight from
// SQLite on the same connection.
void RawScanOfTheMonth(benchmark::State& state) {
    World& w = world(int(state.range(0)));
    auto& db = w.w.clone->DBZIMClone;
    const std::string mesmaNota =
        " x JOIN nf_emitida n ON x.CD_CNPJ_CPF_DEC = n.CD_CNPJ_CPF_DEC AND x.CD_CCM_DEC = n.CD_CCM_DEC "
        "AND x.TP_NF = n.TP_NF AND x.TP_SERIE_NF = n.TP_SERIE_NF AND x.NR_NF = n.NR_NF "
        "WHERE n.CD_CNPJ_CPF_DEC = ? AND n.CD_CCM_DEC = ? AND n.DT_MES = ?";
    const std::vector<std::string> selects = {
        "SELECT * FROM dado_fiscal WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
        "SELECT * FROM nf_emitida WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
        "SELECT x.* FROM deducao" + mesmaNota,
        "SELECT x.* FROM nf_complemento" + mesmaNota,
        "SELECT * FROM ingresso WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
        "SELECT * FROM documento_recebido WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
    };
    for (auto _ : state) {
        std::size_t n = 0;
        for (const std::string& sql : selects) {
            auto st = db.prepared(sql);
            st->bind(1, w.mes.cnpj);
            st->bind(2, w.mes.ccm);
            st->bind(3, w.month());
            while (st->step())
                for (int c = 0; c < st->columnCount(); ++c) n += st->column(c).asString().size();
        }
        benchmark::DoNotOptimize(n);
    }
}

// --- memory -------------------------------------------------------------------------
// The program's own heap is counted by its operator new and delete (live and
// peak bytes); SQLite's by its own counters. Both peaks can start again from
// the current use, so the growth of one analysis is measured exactly,
// whatever the earlier runs left in the allocator.

std::atomic<long> heapVivo{0}, heapPico{0};

long peakGrowthKb(int notas) {
    World& w = world(notas);
    w.analyse();  // statements prepared and caches filled, as in the timed runs
    const long heapAntes = heapVivo.load();
    heapPico = heapAntes;
    sqlite3_memory_highwater(1);
    const long sqliteAntes = long(sqlite3_memory_used());
    w.analyse();
    const long sqlitePico = long(sqlite3_memory_highwater(0));
    return ((heapPico.load() - heapAntes) + (sqlitePico - sqliteAntes)) / 1024;
}

}  // namespace

// The replacements below pair malloc with free themselves; GCC cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const long vivo = heapVivo += long(malloc_usable_size(p));
    long pico = heapPico.load();
    while (vivo > pico && !heapPico.compare_exchange_weak(pico, vivo)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    heapVivo -= long(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    const zimbench::Options options = zimbench::initialize(argc, argv);
    tiny = options.tiny;
    const bool check = options.check;

    const std::vector<int> sizes = tiny ? std::vector<int>{20, 200, 2000} : std::vector<int>{1000, 10000, 100000};
    // Each side's repetitions are shuffled with every other side's and the
    // ratios are of medians; a repetition of a small month makes several
    // passes, so that it lasts as long as one of the largest month and a
    // moment of the machine's other work weighs on it as little.
    const int repeticoes = tiny ? 1 : 11;
    for (int rows : sizes) {
        const int passes = tiny ? 1 : std::max(1, 10000 / rows);
        zimbench::side("AnalyseMonth", AnalyseMonth, rows, passes, repeticoes, benchmark::kMillisecond);
        zimbench::side("RawScanOfTheMonth", RawScanOfTheMonth, rows, passes, repeticoes, benchmark::kMillisecond);
    }
    zimbench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::map<int, long> growth;
    std::cout << "\npeak memory (heap and SQLite) added while analysing\n";
    for (int rows : sizes) {
        growth[rows] = peakGrowthKb(rows);
        std::cout << "  " << rows << " invoices: " << growth[rows] << " kB\n";
    }
    // Below 64 kB the growth is that of a few statements and buffers.
    const int mid = sizes[1], large = sizes[2];
    const double memoryRatio = double(std::max(growth[large], 64L)) / double(std::max(growth[mid], 64L));
    const double memoryBound = 3.0;
    std::printf("%5.2f  %4.1f   peak memory added analysing %d vs %d invoices (10x the rows)%s\n", memoryRatio,
                memoryBound, large, mid, memoryRatio <= memoryBound ? "" : "  <-- out of bound");

    const auto at = zimbench::runName;
    // The smallest month carries the analysis's fixed work (the registered
    // services, the look-ups it fills once) over few rows: a looser bound.
    std::vector<zimbench::Ratio> ratios;
    const char* const what[] = {"analysis of the smallest month vs a plain scan of its rows",
                                "analysis of the middle month vs a plain scan of its rows",
                                "analysis of the largest month vs a plain scan of its rows"};
    for (size_t i = 0; i < sizes.size(); ++i)
        ratios.push_back({what[i], at("AnalyseMonth", sizes[i]), at("RawScanOfTheMonth", sizes[i]), i == 0 ? 4.0 : 3.0});
    const bool ok = zimbench::reportRatios(collector, ratios) && memoryRatio <= memoryBound;
    return check && !ok ? 1 : 0;
}
