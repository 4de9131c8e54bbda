/*
 * Feeds compressed pieces through zlib's inflate, handing inflated bytes to a callback in pieces
 * of at most 64 KiB while a running total is checked against the bound.
 */
#include "zlib_stream.h"

#include <zlib.h>

#include <stdexcept>

namespace zim {

struct InfladorZlib::Fluxo {
    z_stream z{};
    Fluxo() {
        if (inflateInit(&z) != Z_OK) throw std::runtime_error("zlib: não foi possível iniciar a descompressão");
    }
    ~Fluxo() { inflateEnd(&z); }
};

InfladorZlib::InfladorZlib(std::uint64_t limite) : fluxo_(std::make_unique<Fluxo>()), limite_(limite) {}

InfladorZlib::~InfladorZlib() = default;

void InfladorZlib::alimenta(std::string_view comprimido, const std::function<void(std::string_view)>& saida) {
    if (comprimido.empty()) return;
    // Input after a completed stream means trailing bytes, so the state turns Invalido.
    if (estado_ == Estado::Completo) estado_ = Estado::Invalido;
    if (estado_ != Estado::Incompleto) return;

    z_stream& z = fluxo_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comprimido.data()));
    z.avail_in = uInt(comprimido.size());
    char pedaco[64 * 1024];
    while (estado_ == Estado::Incompleto && z.avail_in > 0) {
        z.next_out = reinterpret_cast<Bytef*>(pedaco);
        z.avail_out = sizeof pedaco;
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
            estado_ = Estado::Invalido;  // a data error, a preset dictionary, no memory
            return;
        }
        const size_t n = sizeof pedaco - z.avail_out;
        inflados_ += n;
        // The check comes before saida, so a crossing piece is never handed on: with limite 100,
        // 90 inflated and n 20, it stops at 110.
        if (inflados_ > limite_) {
            estado_ = Estado::GrandeDemais;
            return;
        }
        if (n > 0) saida(std::string_view(pedaco, n));
        if (r == Z_BUF_ERROR && n == 0) return;  // no progress until more input comes
        // Input left over at the stream's end means bytes follow it.
        if (r == Z_STREAM_END) estado_ = z.avail_in > 0 ? Estado::Invalido : Estado::Completo;
    }
}

}  // namespace zim
