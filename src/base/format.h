#pragma once
// Number and text helpers shared by the core: Brazilian number formats and
// character-aware cutting of UTF-8 text.
#include <optional>
#include <string>
#include <string_view>

#include "base/currency.h"

namespace zim {

// "###,###,##0.00" under Brazilian settings: 1234567.5 -> "1.234.567,50". A
// stored amount comes to its centavos in one rounding, halves away from zero
// (Currency::hundredthsOf: 2.675, stored as 2.67499..., shows "2,68").
std::string formatMoney(double value);
// The same text of an amount's whole centavos, taken by `rule`.
std::string formatMoney(Currency value, Rounding rule);
// The widest text a money total shows: twelve integer digits in the form
// of formatMoney. Boxes and printed columns of amounts are as wide as this
// text in their font, so no total loses a digit.
inline constexpr const char* TotalMonetarioMaisLargo = "999.999.999.999,99";
// Shortest plain decimal text with "," as separator: 12.5 -> "12,5", 20 -> "20".
std::string formatDecimal(double value);
// Parses a typed decimal number: "," is the decimal separator and "." may
// group thousands ("1.234,56"); "12.5" is refused as ambiguous. Blanks around
// are ignored. nullopt when the text is not a number.
std::optional<double> parseDecimal(std::string_view text);
// The digits after the decimal comma of a typed number ("12,345" -> 3,
// "1.000" -> 0).
size_t decimalPlaces(std::string_view text);
// Parses an optionally signed whole number; nullopt otherwise.
std::optional<long long> parseInteger(std::string_view text);

// Plain number texts with "." decimals, the same under any process locale
// (the desktop toolkit switches the C library to the user's settings, where
// printf and strtod use ","): "%.{precision}g" and "%.{decimals}f" as in the
// "C" locale, and a reader that takes the whole text or nothing.
std::string plainNumber(double value, int precision = 15);
std::string plainFixed(double value, int decimals);
std::optional<double> parsePlainNumber(std::string_view text);

// Number of characters (code points) of a UTF-8 text.
size_t utf8Length(std::string_view text);
// The first `chars` characters of a UTF-8 text.
std::string utf8Left(std::string_view text, size_t chars);
// Upper case as an edit that forces it shows it: a to z and the accented
// Latin letters (á -> Á, ç -> Ç) of UTF-8 text; everything else unchanged.
std::string upperLatin(std::string_view text);
// Removes trailing blanks.
std::string trimRight(std::string_view text);

}  // namespace zim
