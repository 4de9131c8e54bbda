#pragma once
// The cells of a fixed-width line, as every file of the program writes and
// reads them: each cell has a position (from 1) and a width, and one of
// these forms:
//   T  text, left-aligned, padded with blanks, cut to its width;
//   Z  digits, right-aligned, zero-filled on the left, cut to its width;
//   V  an amount (or a percentage) in hundredths, then as Z;
//   D  a date as "dd/mm/yyyy" (always 10), blanks for none.
// The writers put a cell at `p` (room for its width) and return the byte
// after it; they take bytes already in the file's code page. The readers
// take a cell's bytes and say what it holds, or nothing when it holds
// something else.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/currency.h"
#include "base/date.h"

namespace zim::celula {

inline constexpr size_t kLarguraData = 10;

// The bytes of `texto` in exactly `largura` bytes, padded with `preenche`
// on the right (aEsquerda) or on the left, its first bytes when longer.
inline char* Ajusta(char* p, std::string_view texto, size_t largura, char preenche, bool aEsquerda) {
    const size_t n = std::min(texto.size(), largura);
    std::memset(aEsquerda ? p + n : p, preenche, largura - n);
    if (n > 0) std::memcpy(aEsquerda ? p : p + (largura - n), texto.data(), n);
    return p + largura;
}

inline char* T(char* p, std::string_view texto, size_t largura) { return Ajusta(p, texto, largura, ' ', true); }
inline char* Z(char* p, std::string_view digitos, size_t largura) { return Ajusta(p, digitos, largura, '0', false); }

// A whole number's digits, as a Z cell.
inline char* Z(char* p, std::int64_t numero, size_t largura) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, numero);
    return Z(p, std::string_view(buffer, size_t(r.ptr - buffer)), largura);
}

// The amount's whole centavos, halves away from zero (exact for an amount
// already in whole centavos, as Currency::hundredthsOf gives it).
inline char* V(char* p, Currency valor, size_t largura) {
    return Z(p, valor.hundredths(Rounding::HalfAwayFromZero), largura);
}

// "dd/mm/yyyy" of a date stored as "yyyy-mm-dd" (copied digit for digit) or
// as "dd/mm/yyyy"; anything else, and no date, is 10 blanks.
char* D(char* p, std::string_view armazenada);
inline char* D(char* p, const Date& data) { return T(p, data.display(), kLarguraData); }

// The bytes at positions [posicao, posicao + largura) of a line counted
// from 1; the part of them the line has, when it is shorter.
inline std::string_view Corta(std::string_view linha, size_t posicao, size_t largura) {
    if (posicao < 1 || posicao > linha.size()) return {};
    return linha.substr(posicao - 1, largura);
}

// The cell's text without blanks at either end.
std::string_view LeTexto(std::string_view celula);
// True when the cell holds only blanks (or nothing).
bool EmBranco(std::string_view celula);
// A whole number written as digits, blanks around allowed: "00000012" is 12;
// nothing for blanks, signs or any other character.
std::optional<std::int64_t> LeInteiro(std::string_view celula);
// An amount written as its centavos in digits: "000000000012345" is 123,45.
std::optional<Currency> LeCentavos(std::string_view celula);
// A valid date written as "dd/mm/yyyy".
std::optional<Date> LeData(std::string_view celula);

}  // namespace zim::celula
