#pragma once
// A zlib stream (RFC 1950) inflated as its pieces arrive, so a request body
// is never held whole, with a bound on what it may inflate to.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace zim {

class InfladorZlib {
public:
    enum class Estado {
        Incompleto,   // the stream has not ended yet
        Completo,     // it ended, and nothing came after it
        Invalido,     // not zlib, damaged, or bytes after its end
        GrandeDemais  // it would inflate past the bound
    };

    explicit InfladorZlib(std::uint64_t limite);
    ~InfladorZlib();
    InfladorZlib(const InfladorZlib&) = delete;
    InfladorZlib& operator=(const InfladorZlib&) = delete;

    // Inflates the next compressed bytes, handing each inflated piece to
    // `saida`. Once the stream is anything but Incompleto, what follows is
    // judged (bytes after the end make it Invalido) but not inflated.
    void alimenta(std::string_view comprimido, const std::function<void(std::string_view)>& saida);
    Estado estado() const { return estado_; }

private:
    struct Fluxo;
    std::unique_ptr<Fluxo> fluxo_;
    Estado estado_ = Estado::Incompleto;
    std::uint64_t inflados_ = 0;
    const std::uint64_t limite_;
};

}  // namespace zim
