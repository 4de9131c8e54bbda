/*
 * Computes MD5 through OpenSSL's EVP interface, and the declaration file's trailer digest, which
 * feeds each line with its first four bytes moved behind the rest and CR LF appended. Small pieces
 * are gathered into a buffer before they reach MD5.
 */
#include "declaration/digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace zim {

struct Md5::Ctx {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Ctx() { EVP_MD_CTX_free(ctx); }
};

// A failed allocation and a failed MD5 setup are reported by the same exception.
Md5::Md5() : ctx_(std::make_unique<Ctx>()) {
    if (!ctx_->ctx || EVP_DigestInit_ex(ctx_->ctx, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 indisponível na biblioteca OpenSSL");
}

Md5::~Md5() = default;

void Md5::update(std::string_view bytes) { EVP_DigestUpdate(ctx_->ctx, bytes.data(), bytes.size()); }

std::string Md5::hex() {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_->ctx, d, &n);
    static const char* digitos = "0123456789abcdef";
    std::string out;
    // Each byte becomes two lowercase digits, high nibble first: 0x3A gives "3a".
    for (unsigned int i = 0; i < n; ++i) {
        out += digitos[d[i] >> 4];
        out += digitos[d[i] & 0x0F];
    }
    return out;
}

std::string Md5Hex(std::string_view bytes) {
    Md5 m;
    m.update(bytes);
    return m.hex();
}

void DigestoArquivo::linha(std::string_view l) {
    // A line shorter than four bytes is fed unchanged: for "ab", tipo is 2, substr(2) is empty and
    // "ab" follows.
    const size_t tipo = std::min<size_t>(4, l.size());
    pendente_ += l.substr(tipo);
    pendente_ += l.substr(0, tipo);
    pendente_ += "\r\n";
    // Once the buffer reaches 65536 bytes it goes to MD5 and is emptied, so hex() must come after
    // the last line to flush the rest.
    if (pendente_.size() >= 1 << 16) {
        md5_.update(pendente_);
        pendente_.clear();
    }
}

std::string DigestoArquivo::hex() {
    md5_.update(pendente_);
    pendente_.clear();
    return md5_.hex();
}

}  // namespace zim
