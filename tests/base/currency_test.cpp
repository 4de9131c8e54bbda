// Money in ten-thousandths: each conversion rounds once, by the rule it
// names, and sums are exact.
#include <gtest/gtest.h>

#include "base/currency.h"
#include "base/format.h"
#include "support/money_print.h"

namespace zim {
namespace {

constexpr Rounding Par = Rounding::HalfToEven;
constexpr Rounding Fora = Rounding::HalfAwayFromZero;
constexpr Rounding Corta = Rounding::TowardZero;

// A stored double to ten-thousandths: the product by 10000 as the
// floating-point unit gives it, made whole by the rule.
TEST(Currency, ADoubleComesToTenThousandthsByTheRuleNamed) {
    struct Caso {
        double valor;
        Rounding regra;
        std::int64_t dezMilesimos;
    } casos[] = {
        {0.12345, Par, 1234},   {0.12345, Fora, 1235},   {0.12345, Corta, 1234},  // a tie: 1234.5
        {0.12355, Par, 1236},   {-0.12345, Par, -1234},  {-0.12345, Fora, -1235}, {-0.12345, Corta, -1234},
        {1234.5, Par, 12345000}, {0.00004, Fora, 0},     {0.00006, Par, 1},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Currency::fromDouble(c.valor, c.regra).tenThousandths(), c.dezMilesimos)
            << c.valor << " rule " << int(c.regra);
}

// A stored double straight to whole hundredths, read as the decimal it
// stands for and rounded once.
TEST(Currency, ADoubleComesToHundredthsInOneRounding) {
    struct Caso {
        double valor;
        Rounding regra;
        std::int64_t centesimos;
    } casos[] = {
        {1.234951, Fora, 123},  // never 1.2350 first, then 124
        {1.234951, Par, 123},
        {2.675, Fora, 268},     // stored as 2.67499999..., a tie as typed
        {2.675, Par, 268},
        {0.125, Par, 12},
        {0.125, Fora, 13},
        {-0.125, Fora, -13},
        {-0.125, Corta, -12},
        {0.005, Fora, 1},
        {10.559, Corta, 1055},
        {-10.559, Corta, -1055},
        {0.7 + 0.1, Corta, 80},  // 0.7999999999999999: noise, not a lost centavo
        {1.1 * 3, Corta, 330},
        {5, Fora, 500},
        {100, Corta, 10000},
        {9999999999.99, Fora, 999999999999},
        {1e-9, Fora, 0},
        {0, Par, 0},
    };
    for (const auto& c : casos) {
        const Currency v = Currency::hundredthsOf(c.valor, c.regra);
        EXPECT_EQ(v, Currency::fromHundredths(c.centesimos)) << c.valor << " rule " << int(c.regra);
    }
}

TEST(Currency, TenThousandthsComeToHundredthsByTheRuleNamed) {
    struct Caso {
        std::int64_t dezMilesimos;
        Rounding regra;
        std::int64_t centesimos;
    } casos[] = {
        {12350, Par, 124}, {12250, Par, 122}, {12350, Fora, 124}, {12250, Fora, 123}, {12399, Corta, 123},
        {-12350, Par, -124}, {-12250, Fora, -123}, {-12399, Corta, -123}, {12349, Fora, 123}, {12351, Par, 124},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Currency::fromTenThousandths(c.dezMilesimos).hundredths(c.regra), c.centesimos)
            << c.dezMilesimos << " rule " << int(c.regra);
}

TEST(Currency, SumsAreExactAndShowAsTheirCentavos) {
    // Ten times 0,10 is exactly 1,00; as doubles it is not.
    Currency soma;
    double somaDouble = 0;
    for (int i = 0; i < 10; ++i) {
        soma += Currency::fromDouble(0.1, Par);
        somaDouble += 0.1;
    }
    EXPECT_EQ(soma, Currency::fromHundredths(100));
    EXPECT_NE(somaDouble, 1.0);

    struct Caso {
        std::int64_t dezMilesimos;
        Rounding regra;
        const char* texto;
    } casos[] = {
        {12345678950, Corta, "1.234.567,89"}, {12345678950, Fora, "1.234.567,90"}, {0, Corta, "0,00"},
        {-15000, Corta, "-1,50"},            {-49, Fora, "0,00"},                 {999999999999999900, Corta,
                                                                                   "99.999.999.999.999,99"},
    };
    for (const auto& c : casos) EXPECT_EQ(formatMoney(Currency::fromTenThousandths(c.dezMilesimos), c.regra), c.texto);
}

}  // namespace
}  // namespace zim
