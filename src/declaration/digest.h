#pragma once
// MD5 (RFC 1321) through OpenSSL, printed as 32 lowercase hexadecimal digits,
// first digest byte first.
#include <memory>
#include <string>
#include <string_view>

namespace zim {

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void update(std::string_view bytes);
    // The digest of everything fed so far; the computation ends here.
    std::string hex();

private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

std::string Md5Hex(std::string_view bytes);

// The trailer digest of a declaration file: for each line, without its line
// end, the bytes from its fifth character on, then its first four (the
// record type), then CR LF, in file order.
class DigestoArquivo {
public:
    void linha(std::string_view l);
    std::string hex();

private:
    // The lines, rotated, gathered into large pieces: one MD5 update per
    // piece instead of three per line.
    std::string pendente_;
    Md5 md5_;
};

}  // namespace zim
