/*
 * Converts text between the program's UTF-8 and Windows-1252 bytes, one text at a time. Toward
 * Windows-1252, the inline EscreveWindows1252 copies the leading ASCII run and hands the rest to
 * EscreveDesdeNaoAscii. That function maps the two-byte Latin-1 forms itself and sends any other
 * character, with the whole text, through a per-thread iconv descriptor. Toward UTF-8,
 * DeWindows1252 copies ASCII runs and encodes each remaining byte from its own value or from the
 * 0x80–0x9F table. CaractereEm cuts out one character so a message can name it.
 */
#include "fixed_width/windows1252.h"

#include <iconv.h>

#include "base/errors.h"

namespace zim {

namespace {

// One conversion descriptor per thread, its shift state reset before each
// text: opening one costs more than converting a whole record.
class Conversor {
public:
    Conversor() : cd_(iconv_open("WINDOWS-1252", "UTF-8")) {}
    ~Conversor() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Conversor(const Conversor&) = delete;
    Conversor& operator=(const Conversor&) = delete;

    // The converted bytes, or the offset of the first character that has no
    // Windows-1252 form.
    bool converte(std::string_view in, std::string& out, size_t& erroEm) const {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw erro("Conversão para Windows-1252 indisponível neste sistema.");
        // Passing only nulls resets the descriptor's shift state, so nothing is carried over from
        // the previous text converted on this thread.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv takes a non-const char** as its source, so the view is copied into a string it may
        // advance through.
        std::string entrada(in);
        out.assign(in.size(), '\0');  // never longer than its UTF-8 form
        char* src = entrada.data();
        size_t srcLeft = entrada.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            // srcLeft counts the bytes not consumed, so this gives the offset where conversion
            // stopped. For "a€☃" (seven bytes), the unconvertible ☃ starts at byte 4: srcLeft is
            // 3, and 7 − 3 = 4.
            erroEm = entrada.size() - srcLeft;
            return false;
        }
        // dstLeft is the unused tail of the buffer, which was sized to the input; trimming it
        // leaves only the converted bytes.
        out.resize(out.size() - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

Conversor& conversor() {
    // Each thread builds its descriptor on its first call and reuses it afterwards, so converte
    // never runs on one descriptor from two threads.
    thread_local Conversor c;
    return c;
}

// The characters of bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr char16_t kDe80a9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Every char16_t reaching here is at least 0x80, so only the two- and three-byte UTF-8 forms are
// needed. Example: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9. Likewise, 0x0800 gives E0 A0
// 80.
void acrescentaUtf8(char16_t c, std::string& saida) {
    if (c < 0x800) {
        saida += char(0xC0 | (c >> 6));
        saida += char(0x80 | (c & 0x3F));
    } else {
        saida += char(0xE0 | (c >> 12));
        saida += char(0x80 | ((c >> 6) & 0x3F));
        saida += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

namespace cp1252_detalhe {

// Latin-1 letters (U+00A0 to U+00FF) keep their byte value in Windows-1252
// and are converted here; any other character sends the whole text through
// iconv.
char* EscreveDesdeNaoAscii(std::string_view texto, size_t i, char* const destino, size_t& erroEm) {
    // The ASCII prefix before i was already written by CopiaAscii, so output resumes at the same
    // offset.
    char* fora = destino + i;
    while (i < texto.size()) {
        const auto c = static_cast<unsigned char>(texto[i]);
        // At the end of the text the following byte reads as 0. A lone lead byte then matches
        // neither range and falls to iconv, which reports it.
        const auto seguinte = i + 1 < texto.size() ? static_cast<unsigned char>(texto[i + 1]) : 0;
        if (c == 0xC2 && seguinte >= 0xA0 && seguinte <= 0xBF) {
            *fora++ = char(seguinte);
        } else if (c == 0xC3 && seguinte >= 0x80 && seguinte <= 0xBF) {
            *fora++ = char(seguinte + 0x40);
        } else {
            // The fallback converts the whole text from its start into destino. This overwrites
            // the prefix already written with the same bytes, and converte's result is no longer
            // than the text.
            std::string convertido;
            if (!conversor().converte(texto, convertido, erroEm)) return nullptr;
            std::memcpy(destino, convertido.data(), convertido.size());
            return destino + convertido.size();
        }
        // Both mapped forms take two input bytes and write one, which is why the next ASCII run
        // starts at i + 2.
        const size_t ascii = CopiaAscii(texto.substr(i + 2), fora);
        fora += ascii;
        i += 2 + ascii;
    }
    return fora;
}

}  // namespace cp1252_detalhe

bool AcrescentaWindows1252(std::string_view texto, std::string& saida, size_t& erroEm) {
    const size_t inicio = saida.size();
    saida.resize(inicio + texto.size());
    char* fim = EscreveWindows1252(texto, saida.data() + inicio, erroEm);
    // On failure the string shrinks back to inicio, so whatever was partly written is dropped and
    // saida keeps its earlier content.
    saida.resize(fim ? size_t(fim - saida.data()) : inicio);
    return fim != nullptr;
}

std::optional<std::string> ParaWindows1252(std::string_view utf8) {
    std::string out;
    size_t erroEm = 0;
    // The offset of the failing character is discarded; callers that need it use
    // AcrescentaWindows1252.
    if (!AcrescentaWindows1252(utf8, out, erroEm)) return std::nullopt;
    return out;
}

std::optional<std::string> DeWindows1252(std::string_view bytes, size_t* erroEm) {
    std::string saida;
    saida.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // Room for every remaining byte is added, the ASCII run is copied into that tail, and the
        // resize below keeps only the run's bytes.
        saida.resize(saida.size() + bytes.size() - i);
        const size_t ascii = cp1252_detalhe::CopiaAscii(bytes.substr(i), saida.data() + saida.size() - (bytes.size() - i));
        saida.resize(saida.size() - (bytes.size() - i) + ascii);
        i += ascii;
        if (i == bytes.size()) break;
        const auto b = static_cast<unsigned char>(bytes[i]);
        // CopiaAscii stopped at a byte of at least 0x80. Bytes 0xA0 and above are their own code
        // point; 0x80–0x9F are looked up in the table.
        const char16_t c = b >= 0xA0 ? char16_t(b) : kDe80a9F[b - 0x80];
        if (c == 0) {
            if (erroEm) *erroEm = i;
            return std::nullopt;
        }
        acrescentaUtf8(c, saida);
        ++i;
    }
    return saida;
}

// Continuation bytes have the form 10xxxxxx. The loop extends the cut past them, so a lead byte at
// pos takes its whole character. substr throws std::out_of_range when pos is past the end.
std::string CaractereEm(std::string_view s, size_t pos) {
    size_t fim = pos + 1;
    while (fim < s.size() && (static_cast<unsigned char>(s[fim]) & 0xC0) == 0x80) ++fim;
    return std::string(s.substr(pos, fim - pos));
}

}  // namespace zim
