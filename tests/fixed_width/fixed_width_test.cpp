// The edge of the fixed-width files: Windows-1252 both ways and the cells.
#include <gtest/gtest.h>

#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"

namespace zim {
namespace {

// Byte 0 is skipped. Every other byte that the encoding defines must decode to UTF-8 and encode
// back to that same single byte, while the five listed bytes must be refused.
TEST(Windows1252, EveryDefinedByteComesBackThroughUtf8) {
    const std::string indefinidos = "\x81\x8D\x8F\x90\x9D";
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, char(b));
        const std::optional<std::string> utf8 = DeWindows1252(byte);
        if (indefinidos.find(char(b)) != std::string::npos) {
            // A refused byte gives no text at all, rather than a replacement character.
            EXPECT_FALSE(utf8) << "byte " << b;
            continue;
        }
        ASSERT_TRUE(utf8) << "byte " << b;
        EXPECT_EQ(ParaWindows1252(*utf8), byte) << "byte " << b;
    }
}

TEST(Windows1252, TextsBothWays) {
    struct Caso {
        std::string utf8, cp1252;
    };
    // Each pair is checked in both directions, including characters outside Latin-1 and the empty
    // text. The third literal is split after \x93 because a hex escape would otherwise take in the
    // following "a" as another hex digit.
    const Caso casos[] = {
        {"ÁGUA ROXA", "\xC1GUA ROXA"},
        {"NÃO POSSUI", "N\xC3O POSSUI"},
        {"Preço 10 € – “aspas”", "Pre\xE7o 10 \x80 \x96 \x93" "aspas\x94"},
        {"plain ascii text longer than eight bytes", "plain ascii text longer than eight bytes"},
        {"", ""},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ParaWindows1252(c.utf8), c.cp1252) << c.utf8;
        EXPECT_EQ(DeWindows1252(c.cp1252), c.utf8) << c.utf8;
    }
}

// `erroEm` receives the byte offset of the first character that cannot be encoded. In "abc 日本"
// that is 4, just after "abc ". On refusal the output keeps only what it held before. Text that is
// not UTF-8 is refused, and decoding reports the offset of the refused byte: 5 in "linha\x90".
TEST(Windows1252, RefusalsSayWhere) {
    size_t erroEm = 0;
    std::string saida = "já";
    EXPECT_FALSE(AcrescentaWindows1252("abc 日本", saida, erroEm));
    EXPECT_EQ(erroEm, 4u);
    EXPECT_EQ(saida, "já");  // nothing of the refused text is left
    EXPECT_EQ(CaractereEm("abc 日本", erroEm), "日");
    EXPECT_FALSE(ParaWindows1252("\xFF\xFE"));  // not UTF-8 at all
    EXPECT_FALSE(DeWindows1252("linha\x90", &erroEm));
    EXPECT_EQ(erroEm, 5u);
}

// Each writer returns the end of what it wrote. The '#' fill makes the returned range show exactly
// the written bytes. T pads or cuts text, Z zero-pads an integer, V writes centavos and D writes
// dd/mm/yyyy, or blanks for an impossible date.
TEST(FixedWidthCells, WritersFillTheirWidthExactly) {
    char linha[64];
    std::string_view escrito;
    const auto escreve = [&](auto&& f) {
        std::memset(linha, '#', sizeof linha);
        char* fim = f(linha);
        escrito = std::string_view(linha, size_t(fim - linha));
    };
    escreve([](char* p) { return celula::T(p, "ABC", 5); });
    EXPECT_EQ(escrito, "ABC  ");
    escreve([](char* p) { return celula::T(p, "ABCDEFG", 5); });
    EXPECT_EQ(escrito, "ABCDE");
    escreve([](char* p) { return celula::Z(p, std::int64_t(42), 8); });
    EXPECT_EQ(escrito, "00000042");
    // 1234550 ten-thousandths is 12345.5 centavos, which rounds to 12346 and is zero-padded to 15
    // digits.
    escreve([](char* p) { return celula::V(p, Currency::fromTenThousandths(1234550), 15); });
    EXPECT_EQ(escrito, "000000000012346");  // 123,4550: centavos, halves away from zero
    escreve([](char* p) { return celula::D(p, std::string_view("2026-02-03")); });
    EXPECT_EQ(escrito, "03/02/2026");
    escreve([](char* p) { return celula::D(p, std::string_view("30/02/2026")); });
    EXPECT_EQ(escrito, "          ");
    // An empty text fills its whole width with blanks.
    escreve([](char* p) { return celula::T(p, {}, 3); });
    EXPECT_EQ(escrito, "   ");
}

// Corta takes a 1-based start and a length. The line holds an integer at 1–8, text at 9–13, an
// amount at 14–28 and a date at 29–38. The amount 12345 centavos equals 1234500 ten-thousandths.
TEST(FixedWidthCells, ReadersTakeOnlyWhatTheFormHolds) {
    const std::string linha = "12345678ABC  00000000001234531/01/2026";
    EXPECT_EQ(celula::LeInteiro(celula::Corta(linha, 1, 8)), 12345678);
    EXPECT_EQ(celula::LeTexto(celula::Corta(linha, 9, 5)), "ABC");
    EXPECT_EQ(celula::LeCentavos(celula::Corta(linha, 14, 15)), Currency::fromTenThousandths(1234500));
    EXPECT_EQ(celula::LeData(celula::Corta(linha, 29, 10)), Date(2026, 1, 31));
    EXPECT_EQ(celula::Corta(linha, 35, 10), "2026");  // the part the line has
    // A start beyond the end of the line gives empty text.
    EXPECT_EQ(celula::Corta(linha, 60, 3), "");

    // The integer reader refuses blanks, signs, inner blanks, non-digits and values beyond its
    // range, but tolerates blanks around the digits, as " 7 " shows.
    for (const char* ruim : {"", "   ", "-1", "+1", "1 2", "12a", "99999999999999999999"})
        EXPECT_FALSE(celula::LeInteiro(ruim)) << ruim;
    EXPECT_EQ(celula::LeInteiro(" 7 "), 7);
    EXPECT_FALSE(celula::LeCentavos("99999999999999999"));  // beyond what an amount holds
    // Dates must be real days written in full dd/mm/yyyy. An impossible day, short parts, ISO
    // order, a two-digit year and blanks all fail.
    for (const char* ruim : {"31/02/2026", "1/1/2026  ", "2026-01-01", "01/01/26  ", "          "})
        EXPECT_FALSE(celula::LeData(ruim)) << ruim;
    EXPECT_TRUE(celula::EmBranco("    "));
    EXPECT_FALSE(celula::EmBranco("  x "));
}

}  // namespace
}  // namespace zim
