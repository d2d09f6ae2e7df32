#include "db/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vz::db {

namespace {

// Days since 1899-12-30 to a civil date (proleptic Gregorian).
void civilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468 - 25569;  // 1899-12-30 is Unix day -25569
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int>(yoe) + static_cast<int>(era * 400);
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

}  // namespace

std::string Value::asString() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(DateTime t) const {
            int y;
            unsigned m, d;
            const double whole = std::floor(t.days);
            civilFromDays(static_cast<long long>(whole), y, m, d);
            long long secs = std::llround((t.days - whole) * 86400.0);
            if (secs >= 86400) secs = 86399;
            char buf[64];
            if (secs == 0)
                std::snprintf(buf, sizeof buf, "%u.%u.%04d", d, m, y);
            else
                std::snprintf(buf, sizeof buf, "%u.%u.%04d %lld:%02lld:%02lld", d, m, y, secs / 3600,
                              secs / 60 % 60, secs % 60);
            return buf;
        }
        std::string operator()(const Bytes& b) const { return std::string(b.begin(), b.end()); }
        std::string operator()(const DecimalText& d) const { return d.text; }
    };
    return std::visit(Visitor{}, v_);
}

std::int64_t Value::asInt() const {
    if (auto i = std::get_if<std::int64_t>(&v_)) return *i;
    if (auto b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (auto d = std::get_if<double>(&v_)) return static_cast<std::int64_t>(*d);
    if (auto t = std::get_if<DateTime>(&v_)) return static_cast<std::int64_t>(t->days);
    const std::string s = asString();
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    return (end && end != s.c_str()) ? v : 0;
}

double Value::asDouble() const {
    if (auto d = std::get_if<double>(&v_)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (auto t = std::get_if<DateTime>(&v_)) return t->days;
    if (auto b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    return std::strtod(asString().c_str(), nullptr);
}

bool Value::asBool() const {
    if (auto b = std::get_if<bool>(&v_)) return *b;
    if (auto s = std::get_if<std::string>(&v_)) return *s == "True" || *s == "true" || *s == "1";
    return asInt() != 0;
}

DateTime Value::asDateTime() const {
    if (auto t = std::get_if<DateTime>(&v_)) return *t;
    return DateTime{asDouble()};
}

}  // namespace vz::db
