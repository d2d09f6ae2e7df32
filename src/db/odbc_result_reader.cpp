#include "db/odbc_result_reader.h"

#include <cmath>
#include <cstring>
#include <string>

#include "db/odbc_text.h"

namespace vz::db::odbc {

namespace {

// Driver-specific type codes of SQL Server drivers.
constexpr SQLSMALLINT sqlSsVariant = -150;
constexpr SQLSMALLINT sqlSsXml = -152;
constexpr SQLSMALLINT sqlSsTime2 = -154;
constexpr SQLSMALLINT sqlSsTimestampOffset = -155;

// Long values come in parts of at most this many bytes per call.
constexpr std::size_t firstPartBytes = 8192;
constexpr std::size_t largestPartBytes = 16 * 1024 * 1024;

struct ColumnReader {
    ColumnType type;
    SQLSMALLINT sqlType;
};

long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Days since 1899-12-30 with the time as the fraction; before that day the fraction still
// counts forward from midnight, as the system's date-times do.
DateTime toDateTime(const SQL_TIMESTAMP_STRUCT& ts, bool timeOnly) {
    const double time = (ts.hour * 3600.0 + ts.minute * 60.0 + ts.second + ts.fraction / 1e9) / 86400.0;
    if (timeOnly) return DateTime{time};
    const long long days = daysFromCivil(ts.year, ts.month, ts.day) - daysFromCivil(1899, 12, 30);
    return DateTime{days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time};
}

class RowReader {
public:
    RowReader(const Handle& statement, std::vector<ProviderErrorInfo>& records)
        : statement_(statement), records_(records), buffer_(firstPartBytes) {}

    bool read(SQLUSMALLINT column, const ColumnReader& reader, Value& out) {
        SQLLEN indicator = 0;
        switch (reader.type) {
            case ColumnType::Integer: {
                SQLBIGINT v = 0;
                if (!get(column, SQL_C_SBIGINT, &v, sizeof v, indicator)) return false;
                out = indicator == SQL_NULL_DATA ? Value() : Value(static_cast<std::int64_t>(v));
                return true;
            }
            case ColumnType::Bit: {
                unsigned char v = 0;
                if (!get(column, SQL_C_BIT, &v, sizeof v, indicator)) return false;
                out = indicator == SQL_NULL_DATA ? Value() : Value(v != 0);
                return true;
            }
            case ColumnType::Float: {
                double v = 0;
                if (!get(column, SQL_C_DOUBLE, &v, sizeof v, indicator)) return false;
                out = indicator == SQL_NULL_DATA ? Value() : Value(v);
                return true;
            }
            case ColumnType::DateTime: {
                SQL_TIMESTAMP_STRUCT v{};
                if (!get(column, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, indicator)) return false;
                const bool timeOnly = reader.sqlType == SQL_TYPE_TIME || reader.sqlType == sqlSsTime2;
                out = indicator == SQL_NULL_DATA ? Value() : Value(toDateTime(v, timeOnly));
                return true;
            }
            case ColumnType::Binary: {
                bool isNull = false;
                if (!getLong(column, SQL_C_BINARY, isNull)) return false;
                out = isNull ? Value() : Value(Value::Bytes(bytes_.begin(), bytes_.end()));
                return true;
            }
            case ColumnType::Decimal:
            case ColumnType::Text:
            case ColumnType::Other: {
                bool isNull = false;
                if (!getLong(column, SQL_C_WCHAR, isNull)) return false;
                if (isNull) {
                    out = Value();
                    return true;
                }
                std::u16string text(bytes_.size() / 2, u'\0');
                std::memcpy(text.data(), bytes_.data(), text.size() * 2);
                std::string utf8 = toUtf8(text);
                out = reader.type == ColumnType::Decimal ? Value(Value::DecimalText{std::move(utf8)}) : Value(std::move(utf8));
                return true;
            }
        }
        return false;
    }

private:
    bool get(SQLUSMALLINT column, SQLSMALLINT cType, void* target, SQLLEN size, SQLLEN& indicator) {
        const SQLRETURN rc = SQLGetData(statement_.get(), column, cType, target, size, &indicator);
        if (succeeded(rc)) return true;
        fail();
        return false;
    }

    // Reads a value of any length into bytes_: the driver hands it over in parts, a wide
    // part ending with a terminator that is not data; lengths are in bytes, possibly unknown.
    bool getLong(SQLUSMALLINT column, SQLSMALLINT cType, bool& isNull) {
        const std::size_t terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
        bytes_.clear();
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(statement_.get(), column, cType, buffer_.data(),
                                            static_cast<SQLLEN>(buffer_.size()), &indicator);
            if (rc == SQL_NO_DATA) return true;
            if (!succeeded(rc)) {
                fail();
                return false;
            }
            if (indicator == SQL_NULL_DATA) {
                isNull = true;
                return true;
            }
            const std::size_t room = buffer_.size() - terminator;
            if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) <= room) {
                bytes_.insert(bytes_.end(), buffer_.begin(), buffer_.begin() + indicator);
                return true;
            }
            bytes_.insert(bytes_.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(room));
            // The rest in one more call when its length is known.
            if (indicator != SQL_NO_TOTAL) {
                std::size_t rest = static_cast<std::size_t>(indicator) - room + terminator;
                rest = std::min(largestPartBytes, rest + (rest & 1));
                if (rest > buffer_.size()) buffer_.resize(rest);
            }
        }
    }

    void fail() {
        auto more = diagnostics(statement_);
        records_.insert(records_.end(), more.begin(), more.end());
    }

    const Handle& statement_;
    std::vector<ProviderErrorInfo>& records_;
    std::vector<unsigned char> buffer_;
    std::vector<unsigned char> bytes_;
};

}  // namespace

ColumnType columnTypeOf(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
            return ColumnType::Integer;
        case SQL_BIT:
            return ColumnType::Bit;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            return ColumnType::Float;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return ColumnType::Decimal;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_DATETIME:
        case sqlSsTime2:
        case sqlSsTimestampOffset:
            return ColumnType::DateTime;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
        case SQL_GUID:
        case sqlSsXml:
            return ColumnType::Text;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return ColumnType::Binary;
        case sqlSsVariant:
        default:
            return ColumnType::Other;
    }
}

bool readResultSet(const Handle& statement, SQLSMALLINT columnCount, ResultSet& out,
                   std::vector<ProviderErrorInfo>& records) {
    std::vector<Column> columns;
    std::vector<ColumnReader> readers;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columnCount); ++c) {
        char16_t name[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(statement.get(), c, reinterpret_cast<SQLWCHAR*>(name), 512, &nameLength, &sqlType, &size,
                        &digits, &nullable);
        SQLLEN autoUnique = SQL_FALSE;
        SQLLEN updatable = SQL_ATTR_READWRITE_UNKNOWN;
        SQLColAttributeW(statement.get(), c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
        SQLColAttributeW(statement.get(), c, SQL_DESC_UPDATABLE, nullptr, 0, nullptr, &updatable);
        Column column;
        column.name = toUtf8(name, std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)), 511));
        column.type = columnTypeOf(sqlType);
        column.readOnly = autoUnique == SQL_TRUE || updatable == SQL_ATTR_READONLY;
        columns.push_back(column);
        readers.push_back({column.type, sqlType});
    }

    std::vector<ResultSet::Row> rows;
    RowReader reader(statement, records);
    bool complete = true;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement.get());
        if (rc == SQL_NO_DATA) break;
        if (!succeeded(rc)) {
            auto more = diagnostics(statement);
            records.insert(records.end(), more.begin(), more.end());
            complete = false;
            break;
        }
        ResultSet::Row row(readers.size());
        for (std::size_t c = 0; c < readers.size() && complete; ++c)
            complete = reader.read(static_cast<SQLUSMALLINT>(c + 1), readers[c], row[c]);
        if (!complete) break;
        rows.push_back(std::move(row));
    }
    out = ResultSet(std::move(columns), std::move(rows));
    return complete;
}

}  // namespace vz::db::odbc
