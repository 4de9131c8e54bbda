// Sending the declaration file of a synthetic month to the reference server
// on loopback, against the least any sender must do with the same bytes in
// the same run: compress them with compress2 and POST the compressed bytes
// with a bare libcurl call (after the announcement that gives the session
// cookie the server asks for). Both sides talk to the same server, which
// inflates, checks and keeps what it receives. What matters is the ratio.
//
// Memory: the peak resident size grown while one file is sent (the kernel's
// high-water mark reset before it) must stay flat in the file's size.
//
//   zim_transmission_bench            months of 10k and 100k invoices (the latter about 50 MB)
//   zim_transmission_bench --tiny     months of 20 and 2000 invoices, one pass (ctest)
//   zim_transmission_bench --check    exit status 1 when a bound is not met
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "declaration/declaration_file.h"
#include "ratio_report.h"
#include "store/dtm.h"
#include "support/background_process.h"
#include "support/fixture.h"
#include "synthetic_month_bench.h"
#include "transmission/selection.h"
#include "transmission/transmission.h"

namespace {

zim::test::ServidorDeclaracoes& servidor() {
    static zim::test::ServidorDeclaracoes s;
    return s;
}

struct World : zimbench::MesDeBancada {
    std::string pasta, arquivo, bytes;
    explicit World(int notas) : MesDeBancada(notas) {
        pasta = w.dir.str() + "/saida";
        std::filesystem::create_directory(pasta);
        const zim::ChaveDeclaracao chave{mes.cnpj, mes.ccm, month()};
        arquivo = zim::CaminhoArquivoDeclaracao(pasta, chave, false);
        zim::GravaDeclaracao(w.dtm->DBZIM, chave, arquivo);
        std::ifstream in(arquivo, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
};

World& mundo(int notas) { return zimbench::porTamanho<World>(notas); }

zim::ResultadoTransmissao transmite(World& world) {
    zim::ParametrosTransmissao p;
    p.servidor = servidor().url();
    p.pastaTemporaria = world.w.dir.str() + "/tmp";
    p.paginaInicial = world.w.dir.str() + "/zim.html";
    zim::RecordingPrompter prompter;
    return zim::TransmiteDeclaracoes(world.w.dtm->DBZIM, prompter, {world.arquivo}, p, {});
}

void TransmitDeclarationFile(benchmark::State& state) {
    World& world = mundo(int(state.range(0)));
    for (auto _ : state)
        if (transmite(world).transmitidos != 1) state.SkipWithError("the file was not sent");
}

size_t guarda(char*, size_t, size_t n, void*) { return n; }

// compress2 in memory, then the announcement and the POST on one bare handle.
void Compress2AndBareCurlPost(benchmark::State& state) {
    World& world = mundo(int(state.range(0)));
    const zim::CabecalhoDeclaracao cabecalho = zim::LeCabecalhoDeclaracao(world.arquivo);
    for (auto _ : state) {
        uLongf tamanho = compressBound(uLong(world.bytes.size()));
        std::string copia(tamanho, '\0');
        compress2(reinterpret_cast<Bytef*>(copia.data()), &tamanho,
                  reinterpret_cast<const Bytef*>(world.bytes.data()), uLong(world.bytes.size()), Z_DEFAULT_COMPRESSION);
        copia.resize(tamanho);
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, guarda);
        curl_easy_setopt(c, CURLOPT_URL, zim::EnderecoDoAnuncio(servidor().url(), cabecalho).c_str());
        curl_easy_perform(c);
        curl_easy_setopt(c, CURLOPT_URL, (servidor().url() + "declaracao").c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, copia.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(copia.size()));
        long status = 0;
        if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(c);
        if (status != 201 && status != 202) state.SkipWithError("the bare POST was refused");
    }
}

// The resident size's high-water mark, in kB (/proc/self/status VmHWM);
// writing "5" to clear_refs brings it down to the present size.
long picoResidente() {
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind("VmHWM:", 0) == 0) return std::stol(linha.substr(6));
    return 0;
}
long residenteAgora() {
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind("VmRSS:", 0) == 0) return std::stol(linha.substr(6));
    return 0;
}

// The memory taken while the largest file is sent; false when it grew more
// than `limiteKb`.
bool memoriaAoEnviar(int notas, long limiteKb) {
    World& world = mundo(notas);
    transmite(world);  // buffers and libraries in place
    malloc_trim(0);    // what the warm-up freed goes back to the system
    std::ofstream("/proc/self/clear_refs") << "5";
    const long antes = residenteAgora();
    transmite(world);
    const long cresceu = picoResidente() - antes;
    std::printf("\nmemory: sending a %.1f MB file raised the resident size by %ld kB (bound %ld kB)\n",
                double(world.bytes.size()) / 1e6, cresceu, limiteKb);
    return cresceu <= limiteKb;
}

}  // namespace

int main(int argc, char** argv) {
    const zimbench::Options options = zimbench::initialize(argc, argv);
    const std::vector<int> sizes = options.tiny ? std::vector<int>{20, 2000} : std::vector<int>{10000, 100000};
    const int repeticoes = options.tiny ? 1 : 7;
    for (int rows : sizes) {
        zimbench::side("TransmitDeclarationFile", TransmitDeclarationFile, rows, 1, repeticoes,
                       benchmark::kMillisecond);
        zimbench::side("Compress2AndBareCurlPost", Compress2AndBareCurlPost, rows, 1, repeticoes,
                       benchmark::kMillisecond);
    }
    zimbench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const int grande = sizes.back();
    const std::vector<zimbench::Ratio> ratios = {
        {"sending the largest month's file vs compress2 and a bare libcurl POST of the same bytes",
         zimbench::runName("TransmitDeclarationFile", grande), zimbench::runName("Compress2AndBareCurlPost", grande),
         1.5},
    };
    bool ok = zimbench::reportRatios(collector, ratios);
    // The file, its copy and the request body are never held at once: the
    // growth is the pieces in flight, not megabytes per megabyte of file.
    ok = memoriaAoEnviar(grande, 8 * 1024) && ok;
    return options.check && !ok ? 1 : 0;
}
