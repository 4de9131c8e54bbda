/*
 * Converts a stored field value to the type a caller asks for, reading text as a number or a date
 * where it can and giving 0, an empty text or nullopt otherwise.
 */
#include "base/value.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "base/format.h"

namespace zim {

std::string Value::asString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v_)) return plainNumber(*d);
    if (auto* dt = std::get_if<Date>(&v_)) return dt->display();
    return {};
}

std::int64_t Value::asInt() const {
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    // A real is cut toward zero: 2.9 gives 2 and -2.9 gives -2. Text gives its leading digits, so
    // "12abc" gives 12 and "abc" gives 0.
    if (auto* d = std::get_if<double>(&v_)) return std::int64_t(*d);
    if (auto* s = std::get_if<std::string>(&v_)) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double Value::asDouble() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v_)) return double(*i);
    if (auto* s = std::get_if<std::string>(&v_)) {
        // The leading number of the text, with "." decimals under any locale.
        std::string_view t(*s);
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
        // from_chars accepts neither leading blanks nor a "+", so both are skipped here. With no
        // number, d stays 0, and "3.5kg" gives 3.5.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double d = 0;
        std::from_chars(t.data(), t.data() + t.size(), d);
        return d;
    }
    return 0.0;
}

std::optional<Date> Value::asDate() const {
    if (auto* dt = std::get_if<Date>(&v_)) return *dt;
    if (auto* s = std::get_if<std::string>(&v_)) {
        // The ISO form is tried first, then the displayed form.
        if (auto d = Date::fromIso(*s)) return d;
        return Date::fromDisplay(*s);
    }
    return std::nullopt;
}

}  // namespace zim
