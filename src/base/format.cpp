/*
 * Converts numbers to and from text in two styles. The plain style uses '.' for decimals through
 * to_chars and from_chars, which ignore the locale; the Brazilian style puts '.' between thousands
 * and ',' before decimals. parseDecimal rewrites Brazilian text into the plain style and hands it
 * to parsePlainNumber, and formatMoney writes a Currency's centavos digit by digit. The UTF-8
 * helpers count code points as the bytes that are not continuation bytes.
 */
#include "base/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zim {

std::string plainNumber(double value, int precision) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    return std::string(buf, r.ptr);
}

std::string plainFixed(double value, int decimals) {
    // Fixed notation of the largest doubles needs over 300 integer digits, hence the large buffer.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::optional<double> parsePlainNumber(std::string_view text) {
    // from_chars refuses a leading '+', so it is dropped here; "+" alone then gives nullopt.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
    // The whole text must be read: "12abc" gives nullopt, not 12.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return d;
}

std::string formatMoney(double value) {
    // The double goes straight to hundredths with one rounding, so the formatting that follows
    // drops nothing.
    return formatMoney(Currency::hundredthsOf(value, Rounding::HalfAwayFromZero), Rounding::HalfAwayFromZero);
}

std::string formatMoney(Currency value, Rounding rule) {
    const std::int64_t centavos = value.hundredths(rule);
    // The magnitude is taken in unsigned arithmetic, where negation cannot overflow.
    std::uint64_t resto = centavos < 0 ? 0 - std::uint64_t(centavos) : std::uint64_t(centavos);
    // Written from the last digit back.
    char texto[40];
    char* p = texto + sizeof texto;
    *--p = char('0' + resto % 10);
    *--p = char('0' + resto / 10 % 10);
    *--p = ',';
    resto /= 100;
    // The loop runs at least once, so 5 centavos give "0,05". For 123456789 centavos it writes a
    // '.' before every third whole digit, giving "1.234.567,89".
    for (int digitos = 0; digitos == 0 || resto > 0; ++digitos, resto /= 10) {
        if (digitos > 0 && digitos % 3 == 0) *--p = '.';
        *--p = char('0' + resto % 10);
    }
    if (centavos < 0) *--p = '-';
    return std::string(p, size_t(texto + sizeof texto - p));
}

std::string formatDecimal(double value) {
    std::string s = plainNumber(value);
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}

namespace {
std::string_view trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}
}  // namespace

std::optional<double> parseDecimal(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    std::string digits;
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+') digits += text[i++];
    auto comma = text.find(',');
    std::string_view whole = text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    std::string_view frac = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // Thousands groups: "1.234.567" is accepted, any other use of "." is not.
    if (whole.find('.') != std::string_view::npos) {
        size_t first = whole.find('.');
        // The first group has one to three digits, and each '.' must be followed by exactly three
        // digits: "1.234.567" passes, while "1234.567" and "1.23" fail.
        if (first == 0 || first > 3) return std::nullopt;
        for (size_t p = first; p < whole.size(); p += 4)
            if (whole[p] != '.' || p + 4 > whole.size() ||
                whole.substr(p + 1, 3).find('.') != std::string_view::npos)
                return std::nullopt;
    }
    for (char c : whole) {
        if (c == '.') continue;
        if (c < '0' || c > '9') return std::nullopt;
        digits += c;
    }
    if (comma != std::string_view::npos) {
        digits += '.';
        for (char c : frac) {
            if (c < '0' || c > '9') return std::nullopt;
            digits += c;
        }
    }
    // A sign or comma with no digits, such as "-" or ",", is not a number.
    if (digits.empty() || digits == "-" || digits == "+" || digits == "." || digits == "-." || digits == "+.")
        return std::nullopt;
    return parsePlainNumber(digits);
}

size_t decimalPlaces(std::string_view text) {
    text = trim(text);
    const auto comma = text.find(',');
    // Counts the bytes after the first comma: "1,250" gives 3.
    return comma == std::string_view::npos ? 0 : text.size() - comma - 1;
}

std::optional<long long> parseInteger(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Takes at most 18 digits, so strtoll never overflows.
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

size_t utf8Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string utf8Left(std::string_view text, size_t chars) {
    size_t n = 0, i = 0;
    for (; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            // Stops at the lead byte of the code point after the first `chars`, so a multibyte
            // character is never split: "ação" with 2 gives "aç".
            if (n == chars) break;
            ++n;
        }
    }
    return std::string(text.substr(0, i));
}

std::string trimRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

std::string upperLatin(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE map to U+00C0..U+00DE, except the division sign U+00F7.
            unsigned char n = static_cast<unsigned char>(out[i + 1]);
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
            // The second byte of the pair has been handled, so it is skipped.
            ++i;
        }
    }
    return out;
}

}  // namespace zim
