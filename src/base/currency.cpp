#include "base/currency.h"

#include <charconv>
#include <cmath>

namespace zim {

std::int64_t DivideRounding(std::int64_t numerator, std::int64_t denominator, Rounding rule) {
    const std::int64_t q = numerator / denominator, r = numerator % denominator;  // q toward zero
    if (r == 0 || rule == Rounding::TowardZero) return q;
    const std::int64_t twice = 2 * (r < 0 ? -r : r);
    const std::int64_t away = numerator < 0 ? q - 1 : q + 1;
    if (twice > denominator) return away;
    if (twice < denominator) return q;
    return rule == Rounding::HalfAwayFromZero || q % 2 != 0 ? away : q;
}

Currency Currency::fromDouble(double value, Rounding rule) {
    if (!std::isfinite(value)) return Currency();
    const double x = value * 10000;
    switch (rule) {
        case Rounding::HalfToEven: return Currency(std::llrint(x));  // the default rounding mode, never changed
        case Rounding::HalfAwayFromZero: return Currency(std::llround(x));
        case Rounding::TowardZero: break;
    }
    return Currency(std::int64_t(std::trunc(x)));
}

namespace {

constexpr std::int64_t kPotencias[] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000,
                                       100000000000,
                                       1000000000000,
                                       10000000000000,
                                       100000000000000,
                                       1000000000000000};

// Hundredths of a positive finite double read to 15 significant digits: its
// digits d.dddddddddddddd and exponent e stand for the integer of those 15
// digits times 10^(e - 14), which is that integer times 10^(e - 12) hundredths.
std::int64_t centesimosDoDecimal(double positivo, Rounding rule) {
    char texto[32];
    const auto escrito = std::to_chars(texto, texto + sizeof texto, positivo, std::chars_format::scientific, 14);
    std::int64_t digitos = 0;
    const char* p = texto;
    for (; p < escrito.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digitos = digitos * 10 + (*p - '0');
    int expoente = 0;
    if (p < escrito.ptr) {
        ++p;
        if (*p == '+') ++p;
        std::from_chars(p, escrito.ptr, expoente);
    }
    const int deslocamento = expoente - 12;
    if (deslocamento >= 0) {
        // At least 10^12 hundredths: beyond any amount the store holds, kept
        // within what an int64 counts.
        if (deslocamento > 3) return INT64_MAX / 100;
        return digitos * kPotencias[deslocamento];
    }
    if (deslocamento < -15) return 0;  // below a tenth of a hundredth
    return DivideRounding(digitos, kPotencias[-deslocamento], rule);
}

}  // namespace

Currency Currency::hundredthsOf(double value, Rounding rule) {
    if (!std::isfinite(value)) return Currency();
    // Nearly every stored amount and rate is the double nearest to a whole
    // number of hundredths; that decimal is the value, whatever the rule.
    const double inteiro = std::nearbyint(value * 100);
    if (std::fabs(inteiro) < 1e15 && inteiro / 100 == value) return fromHundredths(std::int64_t(inteiro));
    const std::int64_t centesimos = centesimosDoDecimal(std::fabs(value), rule);
    return fromHundredths(value < 0 ? -centesimos : centesimos);
}

std::int64_t Currency::hundredths(Rounding rule) const { return DivideRounding(v_, 100, rule); }

}  // namespace zim
