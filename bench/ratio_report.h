#pragma once
// What every benchmark program of bench/ shares: how the two sides of a
// comparison are run, the median times of each side kept as the runs are
// reported, and the table of ratios, each with the bound it must stay within.
//
// A ratio compares two sides measured in the same program, on the same data,
// in the same state of the machine. On a shared machine whose speed swings
// from one second to the next, one long run of each side would compare two
// different machines: each side is run as several repetitions instead, the
// repetitions of every side of the program shuffled together (Google
// Benchmark's random interleaving), and the ratio is taken between the
// medians of the two sides. Wall time is what the user waits for and what the
// bound holds; the ratio of process CPU times (every thread of the program)
// is printed beside it, since it moves less when the host lends the machine's
// cores to other guests.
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
// 1 when a ratio is out of bound). The rest goes to benchmark::Initialize,
// after the random interleaving of repetitions, which a full-size run turns
// on (a later --benchmark_enable_random_interleaving=false turns it off).
struct Options {
    bool tiny = false;
    bool check = false;
};

inline Options initialize(int argc, char** argv) {
    Options o;
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tiny") == 0) o.tiny = true;
        else if (std::strcmp(argv[i], "--check") == 0) o.check = true;
        else args.push_back(argv[i]);
    }
    if (!o.tiny && !args.empty()) args.insert(args.begin() + 1, interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    inicioDaExecucao() = TemposDaMaquina::agora();
    return o;
}

// One side of a comparison: `rows` is its argument, each repetition runs
// `iterations` iterations, and the program runs `repetitions` of them (one
// when tiny). Process CPU time counts every thread of the program; the
// console shows each side's median, mean and spread rather than every
// repetition.
using Funcao = void (*)(benchmark::State&);
inline benchmark::internal::Benchmark* side(const char* name, Funcao f, int rows, int iterations, int repetitions,
                                            benchmark::TimeUnit unit) {
    return benchmark::RegisterBenchmark(name, f)
        ->Arg(rows)
        ->Iterations(iterations)
        ->Repetitions(repetitions)
        ->DisplayAggregatesOnly(repetitions > 1)
        ->MeasureProcessCPUTime()
        ->Unit(unit);
}

// A side's name in the table of ratios: "Name/rows".
inline std::string runName(const char* bench, int rows) { return std::string(bench) + "/" + std::to_string(rows); }

struct Ratio {
    std::string what;
    std::string measured, baseline;  // runName()s
    double bound;
};

// Seconds per iteration of one side: the median of its repetitions, or its
// one run when it had a single repetition.
struct Tempos {
    double real = 0, cpu = 0;
};

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Tempos> perIteration;  // runName() -> seconds per iteration
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const bool mediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool unica = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!mediana && !unica) continue;
            const double n = double(r.iterations);
            perIteration[r.run_name.function_name + "/" + r.run_name.args] = {r.real_accumulated_time / n,
                                                                              r.cpu_accumulated_time / n};
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Prints the table; false when a wall-time ratio is out of its bound.
inline bool reportRatios(const Collector& collector, const std::vector<Ratio>& ratios) {
    bool ok = true;
    std::cout << "\n wall    cpu  bound  what (ratios of medians)\n";
    for (const auto& r : ratios) {
        auto m = collector.perIteration.find(r.measured), b = collector.perIteration.find(r.baseline);
        if (m == collector.perIteration.end() || b == collector.perIteration.end()) {
            std::cout << "   -      -     -    " << r.what << " (not run)\n";
            continue;
        }
        const double parede = m->second.real / b->second.real;
        const double cpu = b->second.cpu > 0 ? m->second.cpu / b->second.cpu : 0;
        const bool within = parede <= r.bound;
        ok = ok && within;
        std::printf("%5.2f  %5.2f  %4.1f   %s%s\n", parede, cpu, r.bound, r.what.c_str(),
                    within ? "" : "  <-- out of bound");
    }
    const TemposDaMaquina fim = TemposDaMaquina::agora(), &inicio = inicioDaExecucao();
    if (fim.total > inicio.total)
        std::printf("\nsteal: %.0f%% of this machine's CPU time during the run went to other guests of its host\n",
                    100.0 * double(fim.roubado - inicio.roubado) / double(fim.total - inicio.total));
    return ok;
}

}  // namespace zimbench
