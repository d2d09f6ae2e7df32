#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vz::db {

enum class ColumnType { Text, Integer, Float, Decimal, Bit, DateTime, Binary, Other };

// A date-time as the system counts it: days since 30 December 1899, time as the fraction.
struct DateTime {
    double days = 0;
    bool operator==(const DateTime&) const = default;
};

// One field value. Text is UTF-8; Decimal and money are carried as their exact text.
class Value {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct DecimalText { std::string text; bool operator==(const DecimalText&) const = default; };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(bool b) : v_(b) {}
    Value(DateTime d) : v_(d) {}
    Value(Bytes b) : v_(std::move(b)) {}
    Value(DecimalText d) : v_(std::move(d)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    // Text form as the system relies on it: null is empty, bit is "True"/"False".
    std::string asString() const;
    // Integer form: null is 0; text that is not a number is 0.
    std::int64_t asInt() const;
    double asDouble() const;
    bool asBool() const;
    DateTime asDateTime() const;
    const Bytes* bytes() const { return std::get_if<Bytes>(&v_); }

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::string, std::int64_t, double, bool, DateTime, Bytes, DecimalText> v_;
};

}  // namespace vz::db
