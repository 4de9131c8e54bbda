/*
 * Parses and formats Date values. Each parser checks the shape and digits of its text and passes
 * the numbers to make, which rejects out-of-range parts and impossible days. The formatters fill a
 * fixed template by hand for years 0 to 9999 and fall back to snprintf for any other year.
 */
#include "base/date.h"

#include <cstdio>

namespace zim {

namespace {

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Assumes digits only; the callers limit the length first, so the value cannot overflow.
int toInt(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

std::optional<Date> make(int y, int m, int d) {
    // Parts are range-checked before the chrono types are built, so a negative month never turns
    // into a huge unsigned one.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{unsigned(m)},
                                    std::chrono::day{unsigned(d)}};
    // ok() rejects days past the month's end, such as 31/04 or 29/02/2023.
    if (!ymd.ok()) return std::nullopt;
    return Date(y, unsigned(m), unsigned(d));
}

}  // namespace

Date::Date(int year, unsigned month, unsigned day)
    : ymd_(std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}) {}

std::optional<Date> Date::fromDisplay(std::string_view text) {
    auto s1 = text.find('/');
    if (s1 == std::string_view::npos) return std::nullopt;
    auto s2 = text.find('/', s1 + 1);
    if (s2 == std::string_view::npos) return std::nullopt;
    auto d = text.substr(0, s1), m = text.substr(s1 + 1, s2 - s1 - 1), y = text.substr(s2 + 1);
    if (!allDigits(d) || !allDigits(m) || !allDigits(y)) return std::nullopt;
    // "1/2/2024" passes; "001/02/2024" and "1/2/24" do not.
    if (d.size() > 2 || m.size() > 2 || y.size() != 4) return std::nullopt;
    return make(toInt(y), toInt(m), toInt(d));
}

std::optional<Date> Date::fromIso(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (!allDigits(y) || !allDigits(m) || !allDigits(d)) return std::nullopt;
    return make(toInt(y), toInt(m), toInt(d));
}

std::optional<Date> Date::fromMonthText(std::string_view text) {
    // "03/2024" becomes "01/03/2024", so the month may also be written with one digit.
    std::string full = "01/" + std::string(text);
    return fromDisplay(full);
}

namespace {

// Fixed-width digits written by hand: dates are formatted for every row of
// a listing or a file, where printf would dominate.
void poeDigitos(char* destino, unsigned valor, int largura) {
    // Writes right to left, keeping only the last `largura` digits: 7 at width 2 gives "07".
    for (int i = largura - 1; i >= 0; --i, valor /= 10) destino[i] = char('0' + valor % 10);
}

bool anoDeQuatroDigitos(int ano) { return ano >= 0 && ano <= 9999; }

}  // namespace

std::string Date::iso() const {
    // A year outside 0..9999, reachable through the public constructor or addDays, does not fit
    // the template; snprintf writes its sign and every digit.
    if (!anoDeQuatroDigitos(year())) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", year(), month(), day());
        return buf;
    }
    std::string s = "0000-00-00";
    poeDigitos(s.data(), unsigned(year()), 4);
    poeDigitos(s.data() + 5, month(), 2);
    poeDigitos(s.data() + 8, day(), 2);
    return s;
}

std::string Date::display() const {
    if (!anoDeQuatroDigitos(year())) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", day(), month(), year());
        return buf;
    }
    std::string s = "00/00/0000";
    poeDigitos(s.data(), day(), 2);
    poeDigitos(s.data() + 3, month(), 2);
    poeDigitos(s.data() + 6, unsigned(year()), 4);
    return s;
}

std::string Date::monthText() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/%04d", month(), year());
    return buf;
}

Date Date::addDays(int days) const {
    // Goes through a day count, so months and years carry: 31/01/2024 plus 1 is 01/02/2024, and
    // negative days go back.
    auto sd = std::chrono::sys_days{ymd_} + std::chrono::days{days};
    return Date(std::chrono::year_month_day{sd});
}

}  // namespace zim
