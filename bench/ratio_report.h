#pragma once
// What every benchmark program of bench/ shares: the real time per iteration
// of each run, kept as the runs are reported, and the table of ratios, each
// with the bound it must stay within.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace zimbench {

// The machine's CPU time so far, in clock ticks (/proc/stat): all of it and
// the part the hypervisor gave to other guests ("steal"). When the steal is a
// large share of a run, two-threaded work measured against one-threaded work
// has lost its second core for part of the time, and its ratio says more
// about the host than about the program.
struct TemposDaMaquina {
    long long total = 0, roubado = 0;
    static TemposDaMaquina agora() {
        TemposDaMaquina t;
        std::ifstream stat("/proc/stat");
        std::string cpu;
        stat >> cpu;
        long long campo = 0;
        for (int i = 0; i < 8 && stat >> campo; ++i) {
            t.total += campo;
            if (i == 7) t.roubado = campo;
        }
        return t;
    }
};

inline TemposDaMaquina& inicioDaExecucao() {
    static TemposDaMaquina inicio;
    return inicio;
}

// The options every benchmark program takes besides Google Benchmark's own:
// --tiny (a one-pass run at small sizes, for ctest) and --check (exit status
// 1 when a ratio is out of bound). The rest goes to benchmark::Initialize.
struct Options {
    bool tiny = false;
    bool check = false;
};

inline Options initialize(int argc, char** argv) {
    Options o;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tiny") == 0) o.tiny = true;
        else if (std::strcmp(argv[i], "--check") == 0) o.check = true;
        else args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    inicioDaExecucao() = TemposDaMaquina::agora();
    return o;
}

struct Ratio {
    const char* what;
    std::string measured, baseline;  // run names: "Name/rows/iterations:N"
    double bound;
};

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perIteration;  // run name -> real time per iteration
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

inline std::string runName(const char* bench, int rows, int iterations) {
    return std::string(bench) + "/" + std::to_string(rows) + "/iterations:" + std::to_string(iterations);
}

// Prints the table; false when a ratio is out of its bound.
inline bool reportRatios(const Collector& collector, const std::vector<Ratio>& ratios) {
    bool ok = true;
    std::cout << "\nratio  bound  what\n";
    for (const auto& r : ratios) {
        auto m = collector.perIteration.find(r.measured), b = collector.perIteration.find(r.baseline);
        if (m == collector.perIteration.end() || b == collector.perIteration.end()) {
            std::cout << "  -     -     " << r.what << " (not run)\n";
            continue;
        }
        const double ratio = m->second / b->second;
        const bool within = ratio <= r.bound;
        ok = ok && within;
        std::printf("%5.2f  %4.1f   %s%s\n", ratio, r.bound, r.what, within ? "" : "  <-- out of bound");
    }
    const TemposDaMaquina fim = TemposDaMaquina::agora(), &inicio = inicioDaExecucao();
    if (fim.total > inicio.total)
        std::printf("\nsteal: %.0f%% of this machine's CPU time during the run went to other guests of its host\n",
                    100.0 * double(fim.roubado - inicio.roubado) / double(fim.total - inicio.total));
    return ok;
}

}  // namespace zimbench
