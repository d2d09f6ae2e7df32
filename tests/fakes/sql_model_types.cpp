#include "fakes/sql_model_types.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "fakes/sql_model_refusals.h"
#include "fakes/sql_model_values.h"

namespace vz::test::model {

namespace {

bool typeIs(const SqlType& t, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (sameName(t.name, n)) return true;
    return false;
}

// The digits of a decimal text: sign, whole part, fraction; false when the text is no number.
struct DecimalParts {
    bool negative = false;
    std::string whole, fraction;
};

bool parseDecimal(const std::string& text, DecimalParts& out) {
    std::size_t i = 0, n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
    if (i < n && (text[i] == '-' || text[i] == '+')) out.negative = text[i++] == '-';
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            (point ? out.fraction : out.whole) += c;
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

bool parseInteger(const std::string& text, std::int64_t& out) {
    DecimalParts p;
    if (!parseDecimal(text, p) || text.find('.') != std::string::npos) return false;
    try {
        out = std::stoll((p.negative ? "-" : "") + (p.whole.empty() ? std::string("0") : p.whole));
    } catch (...) {
        return false;
    }
    return true;
}

std::int64_t integerMax(const SqlType& t) {
    if (typeIs(t, {"bigint"})) return std::numeric_limits<std::int64_t>::max();
    if (typeIs(t, {"smallint"})) return 32767;
    if (typeIs(t, {"tinyint"})) return 255;
    return 2147483647;
}
std::int64_t integerMin(const SqlType& t) {
    if (typeIs(t, {"bigint"})) return std::numeric_limits<std::int64_t>::min();
    if (typeIs(t, {"smallint"})) return -32768;
    if (typeIs(t, {"tinyint"})) return 0;
    return -2147483648LL;
}

// The number of characters of a UTF-8 text.
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
std::string firstCharacters(const std::string& s, std::size_t count) {
    std::size_t n = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == count) break;
            ++n;
        }
    }
    return s.substr(0, i);
}

std::string decimalTextOf(const db::Value& v, ValueKind kind) {
    if (kind == ValueKind::Float) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17f", v.asDouble());
        return buf;
    }
    if (kind == ValueKind::Bit) return v.asBool() ? "1" : "0";
    return v.asString();
}

}  // namespace

bool SqlType::isCharacter() const { return typeIs(*this, {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname"}); }
bool SqlType::isUnicode() const { return typeIs(*this, {"nchar", "nvarchar", "ntext", "sysname"}); }
bool SqlType::isBinary() const { return typeIs(*this, {"binary", "varbinary", "image"}); }
bool SqlType::isExactNumeric() const { return typeIs(*this, {"decimal", "numeric"}); }
bool SqlType::isInteger() const { return typeIs(*this, {"int", "bigint", "smallint", "tinyint"}); }
bool SqlType::isRowVersion() const { return typeIs(*this, {"timestamp", "rowversion"}); }
bool SqlType::isMoney() const { return typeIs(*this, {"money", "smallmoney"}); }

int SqlType::storageLength() const {
    if (isCharacter() || isBinary()) {
        if (length == -1) return -1;
        return isUnicode() ? length * 2 : length;
    }
    // "decimal and numeric (Transact-SQL)": storage bytes by precision.
    if (isExactNumeric()) return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
    if (typeIs(*this, {"bigint", "money", "float", "datetime", "timestamp", "rowversion"})) return 8;
    if (typeIs(*this, {"int", "real", "smallmoney", "smalldatetime"})) return 4;
    if (typeIs(*this, {"smallint"})) return 2;
    if (typeIs(*this, {"tinyint", "bit"})) return 1;
    if (typeIs(*this, {"date"})) return 3;
    if (typeIs(*this, {"datetime2"})) return scale <= 2 ? 6 : scale <= 4 ? 7 : 8;
    if (typeIs(*this, {"uniqueidentifier"})) return 16;
    return 8;
}

int SqlType::columnPrecision() const {
    if (isCharacter() || isBinary()) return length;
    if (isExactNumeric()) return precision;
    if (typeIs(*this, {"int"})) return 10;
    if (typeIs(*this, {"bigint", "money"})) return 19;
    if (typeIs(*this, {"smallint"})) return 5;
    if (typeIs(*this, {"tinyint"})) return 3;
    if (typeIs(*this, {"bit"})) return 1;
    if (typeIs(*this, {"smallmoney"})) return 10;
    if (typeIs(*this, {"float"})) return 53;
    if (typeIs(*this, {"real"})) return 24;
    if (typeIs(*this, {"datetime"})) return 23;
    if (typeIs(*this, {"smalldatetime"})) return 16;
    if (typeIs(*this, {"date"})) return 10;
    if (typeIs(*this, {"datetime2"})) return scale == 0 ? 19 : 20 + scale;
    return 0;
}

std::optional<int> SqlType::columnScale() const {
    if (isExactNumeric() || typeIs(*this, {"datetime2", "time"})) return scale;
    if (isInteger() || typeIs(*this, {"bit"})) return 0;
    if (isMoney()) return 4;
    if (typeIs(*this, {"datetime"})) return 3;
    if (typeIs(*this, {"smalldatetime", "date"})) return 0;
    return std::nullopt;
}

std::string SqlType::declaration() const {
    if (isCharacter() || isBinary()) {
        if (typeIs(*this, {"text", "ntext", "image", "sysname"})) return name;
        return name + "(" + (length == -1 ? std::string("max") : std::to_string(length)) + ")";
    }
    if (isExactNumeric()) return name + "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    if (typeIs(*this, {"datetime2", "time"})) return name + "(" + std::to_string(scale) + ")";
    return name;
}

std::string typeNameOf(const db::Value& value) {
    switch (kindOf(value)) {
        case ValueKind::Integer: return "int";
        case ValueKind::Decimal: return "numeric";
        case ValueKind::Float: return "float";
        case ValueKind::Bit: return "bit";
        case ValueKind::DateTime: return "datetime";
        case ValueKind::Binary: return "varbinary";
        default: return "varchar";
    }
}

std::string roundDecimal(const std::string& text, int scale) {
    DecimalParts p;
    if (!parseDecimal(text, p)) return text;
    std::string fraction = p.fraction;
    bool up = false;
    if (static_cast<int>(fraction.size()) > scale) {
        up = fraction[static_cast<std::size_t>(scale)] >= '5';
        fraction.resize(static_cast<std::size_t>(scale));
    }
    while (static_cast<int>(fraction.size()) < scale) fraction += '0';
    std::string digits = (p.whole.empty() ? std::string("0") : p.whole) + fraction;
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
        if (i < 0) digits.insert(digits.begin(), '1');
        else ++digits[static_cast<std::size_t>(i)];
    }
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
    const std::string frac = digits.substr(digits.size() - static_cast<std::size_t>(scale));
    const auto firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
    const bool zero = whole == "0" && frac.find_first_not_of('0') == std::string::npos;
    return std::string(p.negative && !zero ? "-" : "") + whole + (scale > 0 ? "." + frac : "");
}

db::Value convertTo(const db::Value& value, const SqlType& type, const StoreTarget& target) {
    if (value.isNull()) return value;
    const ValueKind kind = kindOf(value);
    const std::string source = typeNameOf(value);
    if (type.isInteger() || sameName(type.name, "bit")) {
        std::int64_t n = 0;
        if (kind == ValueKind::Text) {
            if (!parseInteger(value.asString(), n)) throw refuse::conversionFailed("varchar", value.asString(), type.name);
        } else if (kind == ValueKind::Decimal || kind == ValueKind::Float) {
            // Conversion to an integer type truncates the fraction (CAST and CONVERT, "Truncating and rounding results").
            DecimalParts p;
            parseDecimal(decimalTextOf(value, kind), p);
            try {
                n = std::stoll((p.negative ? "-" : "") + (p.whole.empty() ? std::string("0") : p.whole));
            } catch (...) {
                throw refuse::arithmeticOverflow(source == "numeric" ? "numeric" : "expression", type.name);
            }
        } else {
            n = value.asInt();
        }
        if (sameName(type.name, "bit")) return db::Value(n != 0);
        if (n > integerMax(type) || n < integerMin(type))
            throw refuse::arithmeticOverflow(kind == ValueKind::Decimal ? "numeric" : "expression", type.name);
        return db::Value(n);
    }
    if (type.isExactNumeric() || type.isMoney()) {
        const int precision = type.isMoney() ? 19 : type.precision;
        const int scale = type.isMoney() ? 4 : type.scale;
        const std::string text = decimalTextOf(value, kind);
        DecimalParts p;
        if (!parseDecimal(text, p)) throw refuse::convertingDataType("varchar", "numeric");
        // "decimal and numeric (Transact-SQL)": a conversion to a lower precision and scale rounds;
        // too many digits left of the point overflow (8115).
        const std::string rounded = roundDecimal(text, scale);
        DecimalParts r;
        parseDecimal(rounded, r);
        const std::string whole = r.whole == "0" ? std::string() : r.whole;
        if (static_cast<int>(whole.size()) > precision - scale)
            throw refuse::arithmeticOverflow(kind == ValueKind::Integer ? "int" : "numeric",
                                             type.isMoney() ? "money" : "numeric");
        return db::Value(db::Value::DecimalText{rounded});
    }
    if (sameName(type.name, "float") || sameName(type.name, "real")) {
        if (kind == ValueKind::Text) {
            DecimalParts p;
            if (!parseDecimal(value.asString(), p)) throw refuse::convertingDataType("varchar", "float");
        }
        return db::Value(value.asDouble());
    }
    if (type.isCharacter()) {
        std::string text = kind == ValueKind::Bit ? (value.asBool() ? "1" : "0") : value.asString();
        if (type.length != -1 && characters(text) > static_cast<std::size_t>(type.length)) {
            // Trailing blanks are cut without a word; anything else fails.
            std::string trimmed = text;
            while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
            if (characters(trimmed) > static_cast<std::size_t>(type.length)) {
                if (target.verboseTruncation)
                    throw refuse::truncatedIn(target.qualifiedTable, target.column,
                                              firstCharacters(text, static_cast<std::size_t>(type.length)));
                throw refuse::truncated();
            }
            text = firstCharacters(text, static_cast<std::size_t>(type.length));
        }
        return db::Value(text);
    }
    if (type.isBinary()) {
        const db::Value::Bytes* bytes = value.bytes();
        db::Value::Bytes b = bytes ? *bytes : db::Value::Bytes(value.asString().begin(), value.asString().end());
        if (type.length != -1 && b.size() > static_cast<std::size_t>(type.length)) {
            if (target.verboseTruncation) throw refuse::truncatedIn(target.qualifiedTable, target.column, "");
            throw refuse::truncated();
        }
        return db::Value(b);
    }
    return value;
}

}  // namespace vz::test::model
