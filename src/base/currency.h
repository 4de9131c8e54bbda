#pragma once
// Money as a fixed-point amount with four decimals: an integer count of
// ten-thousandths of a real. Every amount on its way from the store to a
// total, a check, a report or a file travels as a Currency; sums are exact,
// and each conversion that drops digits says which rounding it applies.
#include <compare>
#include <cstdint>

namespace zim {

// How a conversion treats the digits it drops.
enum class Rounding {
    HalfToEven,        // to the nearest; a tie to the even neighbour
    HalfAwayFromZero,  // to the nearest; a tie away from zero ("%.0f", SQL's ROUND)
    TowardZero,        // the digits are cut (TruncaValor)
};

class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency fromTenThousandths(std::int64_t v) { return Currency(v); }
    static constexpr Currency fromHundredths(std::int64_t v) { return Currency(v * 100); }

    // The nearest ten-thousandth of an amount held as a double: the double
    // times 10000, as the floating-point unit multiplies, made whole by
    // `rule`. The store's amounts and the program's calculations come to
    // ten-thousandths this way, in C++ and in SQL (dez_milesimos, ties to even).
    static Currency fromDouble(double value, Rounding rule);

    // An amount held as a double, straight to whole hundredths (centavos, or
    // hundredths of a percentage point) with one rounding by `rule`. The double
    // is read as the decimal it stands for, to the 15 significant digits any
    // double holds (0.29 stored as 0.28999... is 0.29), and that decimal is
    // rounded once: 1.234951 is 123 hundredths half away from zero, never 1.2350
    // first and then 124.
    static Currency hundredthsOf(double value, Rounding rule);

    constexpr std::int64_t tenThousandths() const { return v_; }
    // The amount as the store's value type holds it.
    double toDouble() const { return double(v_) / 10000; }

    // Whole hundredths (centavos) of the amount by `rule`.
    std::int64_t hundredths(Rounding rule) const;
    // The amount kept to whole centavos by `rule`.
    Currency toHundredths(Rounding rule) const { return fromHundredths(hundredths(rule)); }

    constexpr Currency operator+(Currency o) const { return Currency(v_ + o.v_); }
    constexpr Currency operator-(Currency o) const { return Currency(v_ - o.v_); }
    constexpr Currency operator-() const { return Currency(-v_); }
    Currency& operator+=(Currency o) {
        v_ += o.v_;
        return *this;
    }
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(std::int64_t v) : v_(v) {}
    std::int64_t v_ = 0;
};

// An integer quotient by `rule`: `numerator` / `denominator` (denominator > 0).
std::int64_t DivideRounding(std::int64_t numerator, std::int64_t denominator, Rounding rule);

}  // namespace zim
