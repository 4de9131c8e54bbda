/*
 * Compresses one file into another as a zlib stream, reading and writing in 256 KiB pieces.
 * CompactaArquivo opens both files through self-closing unique_ptrs and runs compacta. It then
 * flushes and closes the output itself, so write errors there are caught. On any exception it
 * deletes the partial output and rethrows.
 */
#include "transmission/compression.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/errors.h"

namespace zim {

namespace {

using Arquivo = std::unique_ptr<FILE, int (*)(FILE*)>;

// The message names the path and the C library's reason taken from errno.
Arquivo abre(const std::string& caminho, const char* modo) {
    Arquivo f(std::fopen(caminho.c_str(), modo), std::fclose);
    if (!f) throw erro("Não foi possível abrir \"" + caminho + "\": " + std::strerror(errno) + ".");
    return f;
}

// Owns the z_stream, so deflateEnd runs on every exit, including a throw from a failed write.
struct Deflate {
    z_stream z{};
    Deflate() {
        if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw erro("A compactação não pôde começar.");
    }
    ~Deflate() { deflateEnd(&z); }
};

void compacta(FILE* entrada, FILE* saida, const std::string& origem, const std::string& destino) {
    constexpr size_t kPedaco = 256 * 1024;
    std::vector<unsigned char> lido(kPedaco), escrito(kPedaco);
    Deflate d;
    int fluxo = Z_NO_FLUSH;
    do {
        // A short read that sets feof marks the last piece, which is sent with Z_FINISH. An empty
        // input still makes one Z_FINISH call and so gives a complete empty stream.
        d.z.avail_in = unsigned(std::fread(lido.data(), 1, kPedaco, entrada));
        if (std::ferror(entrada)) throw erro("Não foi possível ler \"" + origem + "\".");
        d.z.next_in = lido.data();
        fluxo = std::feof(entrada) ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled output buffer means deflate may have more to give, so the loop
        // repeats with the same flush mode.
        do {
            d.z.avail_out = unsigned(kPedaco);
            d.z.next_out = escrito.data();
            deflate(&d.z, fluxo);
            const size_t n = kPedaco - d.z.avail_out;
            if (std::fwrite(escrito.data(), 1, n, saida) != n)
                throw erro("Não foi possível gravar \"" + destino + "\": " + std::strerror(errno) + ".");
        } while (d.z.avail_out == 0);
    } while (fluxo != Z_FINISH);
}

}  // namespace

void CompactaArquivo(const std::string& origem, const std::string& destino) {
    try {
        Arquivo entrada = abre(origem, "rb");
        Arquivo saida = abre(destino, "wb");
        compacta(entrada.get(), saida.get(), origem, destino);
        // release() hands the FILE to this fclose so the deleter does not close it again. A
        // failure of fflush or fclose, where buffered bytes reach the disk, is reported as a write
        // error.
        if (std::fflush(saida.get()) != 0 || std::fclose(saida.release()) != 0)
            throw erro("Não foi possível gravar \"" + destino + "\": " + std::strerror(errno) + ".");
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(destino, ec);
        throw;
    }
}

}  // namespace zim
