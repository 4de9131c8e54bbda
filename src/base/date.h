#pragma once
// Calendar date without time. Stored in SQLite as "YYYY-MM-DD" so that text
// comparison and ordering follow the calendar; shown and typed as dd/mm/yyyy.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zim {

class Date {
public:
    Date() = default;  // 0001-01-01; use std::optional<Date> for "no date"
    Date(int year, unsigned month, unsigned day);

    // Parses "dd/mm/yyyy" (one or two digits for day and month, four for the
    // year). An impossible day (31/04, 29/02 of a common year) gives nullopt:
    // it is never wrapped into the next month.
    static std::optional<Date> fromDisplay(std::string_view text);
    // Parses "YYYY-MM-DD" as stored.
    static std::optional<Date> fromIso(std::string_view text);
    // "MM/yyyy" gives the first day of that month.
    static std::optional<Date> fromMonthText(std::string_view text);

    int year() const { return int(ymd_.year()); }
    unsigned month() const { return unsigned(ymd_.month()); }
    unsigned day() const { return unsigned(ymd_.day()); }

    std::string iso() const;          // YYYY-MM-DD
    std::string display() const;      // dd/mm/yyyy
    std::string monthText() const;    // MM/yyyy
    Date firstOfMonth() const { return Date(year(), month(), 1); }
    Date addDays(int days) const;

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date& a, const Date& b) { return a.ymd_ <=> b.ymd_; }

private:
    explicit Date(std::chrono::year_month_day ymd) : ymd_(ymd) {}
    std::chrono::year_month_day ymd_{std::chrono::year{1}, std::chrono::month{1}, std::chrono::day{1}};
};

}  // namespace zim
