#pragma once
// Money as a fixed-point amount with four decimals: an integer count of
// ten-thousandths of a real. Sums and conversions are exact; the only
// roundings are the ones named below.
#include <compare>
#include <cstdint>
#include <string>

namespace zim {

class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency fromTenThousandths(std::int64_t v) { return Currency(v); }
    // The nearest ten-thousandth of a stored double, ties to even (the
    // floating-point unit's own rounding, as every total of the program
    // takes amounts).
    static Currency fromDouble(double value);

    constexpr std::int64_t tenThousandths() const { return v_; }
    double toDouble() const { return double(v_) / 10000; }

    // Whole centavos: the amount times 100 with its four decimals rounded to
    // an integer, halves away from zero (the "%.0f" of an amount in
    // centavos). Percentages give hundredths of a percent the same way.
    std::int64_t hundredthsRounded() const;
    // Whole centavos cut toward zero (TruncaValor's rule).
    std::int64_t hundredthsTruncated() const { return v_ / 100; }

    constexpr Currency operator+(Currency o) const { return Currency(v_ + o.v_); }
    constexpr Currency operator-(Currency o) const { return Currency(v_ - o.v_); }
    Currency& operator+=(Currency o) {
        v_ += o.v_;
        return *this;
    }
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(std::int64_t v) : v_(v) {}
    std::int64_t v_ = 0;
};

}  // namespace zim
