/*
 * Implements the fixed-width cell helpers that are not inline: the writer for a stored date, and
 * the readers. The readers trim blanks first and return nothing, rather than a partial value, on
 * any unexpected byte.
 */
#include "fixed_width/cells.h"

#include <limits>

namespace zim::celula {

char* D(char* p, std::string_view armazenada) {
    // Only a valid ISO date takes the copying path, so offsets 8, 5 and 0 point at day, month and
    // year.
    if (Date::fromIso(armazenada)) {
        // A valid "yyyy-mm-dd" is written with the same digits.
        std::memcpy(p, armazenada.data() + 8, 2);
        p[2] = '/';
        std::memcpy(p + 3, armazenada.data() + 5, 2);
        p[5] = '/';
        std::memcpy(p + 6, armazenada.data(), 4);
        return p + kLarguraData;
    }
    const std::optional<Date> data = Date::fromDisplay(armazenada);
    // Display-form input is parsed and written again. Anything else becomes 10 blanks, so the
    // returned pointer always moves by the date width.
    return data ? D(p, *data) : T(p, {}, kLarguraData);
}

std::string_view LeTexto(std::string_view celula) {
    const auto inicio = celula.find_first_not_of(' ');
    if (inicio == std::string_view::npos) return {};
    // find_last_not_of cannot be npos here because a non-blank byte exists; "  12 " gives "12".
    return celula.substr(inicio, celula.find_last_not_of(' ') - inicio + 1);
}

bool EmBranco(std::string_view celula) { return LeTexto(celula).empty(); }

std::optional<std::int64_t> LeInteiro(std::string_view celula) {
    const std::string_view digitos = LeTexto(celula);
    if (digitos.empty()) return std::nullopt;
    std::int64_t n = 0;
    for (const char c : digitos) {
        if (c < '0' || c > '9') return std::nullopt;
        // The limit is checked before multiplying, so n * 10 plus the digit never overflows. A
        // digit string beyond the int64 maximum returns nothing.
        if (n > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<Currency> LeCentavos(std::string_view celula) {
    const std::optional<std::int64_t> centavos = LeInteiro(celula);
    // The largest amount whose ten-thousandths still fit in 64 bits.
    if (!centavos || *centavos > std::numeric_limits<std::int64_t>::max() / 100) return std::nullopt;
    // Centavos times 100 are ten-thousandths: 12345 becomes 1234500, which is 123,45.
    return Currency::fromTenThousandths(*centavos * 100);
}

std::optional<Date> LeData(std::string_view celula) {
    // The cell must be exactly 10 bytes wide, so a trimmed or short cell is refused before
    // parsing.
    if (celula.size() != kLarguraData) return std::nullopt;
    return Date::fromDisplay(celula);
}

}  // namespace zim::celula
