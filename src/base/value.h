#pragma once
// One field value as the cursors and queries hand it around: null, integer,
// real, text (UTF-8) or date.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/date.h"

namespace zim {

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t(v)) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(Date v) : v_(v) {}
    template <class T>
    Value(const std::optional<T>& o) {
        if (o) *this = Value(*o);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isDate() const { return std::holds_alternative<Date>(v_); }

    // Conversions as a field would give them: null reads as 0 / "" / nullopt.
    std::string asString() const;
    std::int64_t asInt() const;
    double asDouble() const;
    std::optional<Date> asDate() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Date> v_;
};

}  // namespace zim
