#include "fakes/sql_model_values.h"

#include <cstdlib>

#include "fakes/sql_model_refusals.h"
#include "support/name_compare.h"

namespace vz::test::model {

ValueKind kindOf(const db::Value& v) {
    if (v.isNull()) return ValueKind::Null;
    if (v.bytes()) return ValueKind::Binary;
    if (v == db::Value(v.asInt())) return ValueKind::Integer;
    if (v == db::Value(v.asBool())) return ValueKind::Bit;
    if (v == db::Value(v.asDouble())) return ValueKind::Float;
    if (v == db::Value(db::Value::DecimalText{v.asString()})) return ValueKind::Decimal;
    if (v == db::Value(v.asString())) return ValueKind::Text;
    return ValueKind::DateTime;
}

bool isNumeric(ValueKind k) {
    return k == ValueKind::Integer || k == ValueKind::Float || k == ValueKind::Bit || k == ValueKind::Decimal;
}

namespace {

std::string trimmedEnd(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

long double numberOf(const db::Value& v, ValueKind k) {
    if (k == ValueKind::Text) {
        const std::string s = v.asString();
        char* end = nullptr;
        const long double d = std::strtold(s.c_str(), &end);
        std::string rest = end ? std::string(end) : std::string();
        if (s.empty() || end == s.c_str() || rest.find_first_not_of(' ') != std::string::npos)
            throw refuse::conversionFailed("varchar", s, "int");
        return d;
    }
    if (k == ValueKind::Bit) return v.asBool() ? 1 : 0;
    if (k == ValueKind::Integer) return static_cast<long double>(v.asInt());
    return std::strtold(v.asString().c_str(), nullptr);
}

}  // namespace

int compareValues(const db::Value& a, const db::Value& b) {
    const ValueKind ka = kindOf(a), kb = kindOf(b);
    if (isNumeric(ka) || isNumeric(kb)) {
        const long double x = numberOf(a, ka), y = numberOf(b, kb);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ka == ValueKind::DateTime && kb == ValueKind::DateTime) {
        const double x = a.asDateTime().days, y = b.asDateTime().days;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const std::string x = foldName(trimmedEnd(a.asString())), y = foldName(trimmedEnd(b.asString()));
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace vz::test::model
