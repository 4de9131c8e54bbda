// The declaration file of a synthetic month at realistic sizes, against the
// least any writer must do with the same bytes in the same run: write them
// to a file, sync it and compute their MD5. What matters is the ratio.
//
// Both sides sync 50 MB to disk, whose time swings with the machine's other
// writes: each is run as single repetitions, interleaved at random with the
// other's, and the ratio is taken between their medians (ratio_report.h).
//
//   zim_generation_bench            months of 1k, 10k and 100k invoices
//   zim_generation_bench --tiny     months of 20, 200 and 2000 invoices, one pass (ctest)
//   zim_generation_bench --check    exit status 1 when a ratio is out of its bound
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "declaration/declaration_file.h"
#include "declaration/digest.h"
#include "ratio_report.h"
#include "synthetic_month_bench.h"
#include "store/dtm.h"
#include "support/fixture.h"
#include "support/synthetic_month.h"

namespace {

bool tiny = false;

// The synthetic month and the folder its file goes to.
struct World : zimbench::MesDeBancada {
    std::string pasta;
    std::string bytes;  // the file's bytes, for the baseline
    explicit World(int notas) : MesDeBancada(notas) {
        pasta = w.dir.str() + "/saida";
        std::filesystem::create_directory(pasta);
        // The month's pages reach the disk before the timing starts, so
        // neither side pays for the writeback of the set-up.
        w.dtm->DBZIM.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        ::sync();
    }
    zim::ChaveDeclaracao chave() const { return {mes.cnpj, mes.ccm, month()}; }
    std::string gera() {
        const std::string caminho = zim::CaminhoArquivoDeclaracao(pasta, chave(), false);
        zim::GravaDeclaracao(w.dtm->DBZIM, chave(), caminho);
        return caminho;
    }
};

std::string leArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One month per size, shared by the repetitions of both sides.
World& mundo(int notas) { return zimbench::porTamanho<World>(notas); }

void GenerateDeclarationFile(benchmark::State& state) {
    World& world = mundo(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(world.gera());
}

// The same bytes written in 64 kB pieces, synced, and digested.
void WriteSameBytesAndMd5(benchmark::State& state) {
    World& world = mundo(int(state.range(0)));
    if (world.bytes.empty()) world.bytes = leArquivo(world.gera());
    const std::string& bytes = world.bytes;
    const std::string caminho = world.pasta + "/copia";
    for (auto _ : state) {
        const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw std::runtime_error("open");
        zim::Md5 md5;
        for (std::size_t i = 0; i < bytes.size(); i += 65536) {
            const std::string_view pedaco(bytes.data() + i, std::min<std::size_t>(65536, bytes.size() - i));
            if (::write(fd, pedaco.data(), pedaco.size()) != ssize_t(pedaco.size())) throw std::runtime_error("write");
            md5.update(pedaco);
        }
        ::fsync(fd);
        ::close(fd);
        benchmark::DoNotOptimize(md5.hex());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const zimbench::Options options = zimbench::initialize(argc, argv);
    tiny = options.tiny;
    const bool check = options.check;

    const std::vector<int> sizes = tiny ? std::vector<int>{20, 200, 2000} : std::vector<int>{1000, 10000, 100000};
    const int repeticoes = tiny ? 1 : 9;
    for (int rows : sizes) {
        zimbench::side("GenerateDeclarationFile", GenerateDeclarationFile, rows, 1, repeticoes, benchmark::kMillisecond);
        zimbench::side("WriteSameBytesAndMd5", WriteSameBytesAndMd5, rows, 1, repeticoes, benchmark::kMillisecond);
    }
    zimbench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // Small months weigh the fixed work (the service table's digest, the
    // month's own rows); the bound is taken where the invoices dominate.
    const int grande = sizes.back();
    const std::vector<zimbench::Ratio> ratios = {
        {"declaration file of the largest month vs writing, syncing and digesting its bytes",
         zimbench::runName("GenerateDeclarationFile", grande), zimbench::runName("WriteSameBytesAndMd5", grande), 1.5},
    };
    const bool ok = zimbench::reportRatios(collector, ratios);
    return check && !ok ? 1 : 0;
}
