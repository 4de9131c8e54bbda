#pragma once
// Windows-1252, the code page of every fixed-width file the program writes
// or reads (the declaration file, the text imports and exports). Texts live
// in the store as UTF-8; they are converted at the file's edge only.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zim {

namespace cp1252_detalhe {

// Copies the run of ASCII bytes at the start of `texto` to `destino` and
// gives its length. Eight bytes are tested and copied at a time, as most
// texts of a month are plain ASCII; nothing is written past the run.
inline size_t CopiaAscii(std::string_view texto, char* destino) {
    size_t i = 0;
    for (std::uint64_t oito = 0; i + 8 <= texto.size(); i += 8) {
        std::memcpy(&oito, texto.data() + i, 8);
        if (oito & 0x8080808080808080ULL) break;
        std::memcpy(destino + i, &oito, 8);
    }
    for (; i < texto.size() && static_cast<unsigned char>(texto[i]) < 0x80; ++i) destino[i] = texto[i];
    return i;
}

// EscreveWindows1252 from the first byte that is not ASCII, at `i`.
char* EscreveDesdeNaoAscii(std::string_view texto, size_t i, char* destino, size_t& erroEm);

}  // namespace cp1252_detalhe

// Writes the Windows-1252 form of the UTF-8 `texto` at `destino`, which has
// room for texto.size() bytes (a character never takes more bytes there than
// in UTF-8), and returns the end of what it wrote. Null, with the byte offset
// of the character in `erroEm`, when a character has no Windows-1252 form
// (or the text is not valid UTF-8). Plain ASCII, the common case, is only
// copied.
inline char* EscreveWindows1252(std::string_view texto, char* destino, size_t& erroEm) {
    const size_t ascii = cp1252_detalhe::CopiaAscii(texto, destino);
    if (ascii == texto.size()) return destino + ascii;
    return cp1252_detalhe::EscreveDesdeNaoAscii(texto, ascii, destino, erroEm);
}

// The same, appended to `saida` (left as it was on a refusal).
bool AcrescentaWindows1252(std::string_view texto, std::string& saida, size_t& erroEm);

// The Windows-1252 bytes of a UTF-8 text, or nothing when one of its
// characters has no form in that code page.
std::optional<std::string> ParaWindows1252(std::string_view utf8);

// The UTF-8 text of Windows-1252 bytes, or nothing when a byte is one of the
// five the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D); its
// offset then goes to `erroEm`.
std::optional<std::string> DeWindows1252(std::string_view bytes, size_t* erroEm = nullptr);

// The whole UTF-8 character that begins at byte `pos` (or the byte there,
// when the text is not valid UTF-8), to name it in a message.
std::string CaractereEm(std::string_view texto, size_t pos);

}  // namespace zim
