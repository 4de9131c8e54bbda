#include "base/currency.h"

#include <cmath>

namespace zim {

Currency Currency::fromDouble(double value) { return Currency(std::llrint(value * 10000)); }

std::int64_t Currency::hundredthsRounded() const {
    // v_ ten-thousandths are v_ / 100 hundredths; the remainder decides.
    const std::int64_t whole = v_ / 100;
    const std::int64_t rest = v_ % 100;
    if (rest >= 50) return whole + 1;
    if (rest <= -50) return whole - 1;
    return whole;
}

}  // namespace zim
