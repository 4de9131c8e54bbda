#pragma once
// A Currency in a test's failure message as the amount it holds, sign and
// four decimals: "-12.3450".
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "base/currency.h"

namespace zim {

inline void PrintTo(const Currency& valor, std::ostream* os) {
    const std::int64_t v = valor.tenThousandths();
    const std::uint64_t modulo = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
    char texto[32];
    std::snprintf(texto, sizeof texto, "%s%llu.%04llu", v < 0 ? "-" : "", (unsigned long long)(modulo / 10000),
                  (unsigned long long)(modulo % 10000));
    *os << texto;
}

}  // namespace zim
