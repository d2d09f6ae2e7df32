#include "db/odbc_handle.h"

#include <utility>

#include "db/odbc_text.h"

namespace vz::db::odbc {

Handle::Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    if (!succeeded(SQLAllocHandle(type, parent, &handle_))) {
        handle_ = SQL_NULL_HANDLE;
        throw DataAccessError("ODBC handle could not be allocated");
    }
}

Handle::Handle(Handle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, SQLHANDLE{})) {}

Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        reset();
        type_ = other.type_;
        handle_ = std::exchange(other.handle_, SQLHANDLE{});
    }
    return *this;
}

void Handle::reset() noexcept {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
}

Handle makeEnvironment() {
    Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return env;
}

namespace {

// The Microsoft drivers' own diagnostic field with the server's severity of a record
// (SQL_DIAG_SS_SEVERITY of "SQLGetDiagField" of the SQL Server drivers, a signed 32-bit integer).
constexpr SQLSMALLINT kSeverityField = -1151;

int severityOf(const Handle& handle, SQLSMALLINT record) {
    SQLINTEGER severity = 0;
    // A driver without the field (FreeTDS, a record of the driver itself) answers an error: unknown.
    if (!succeeded(SQLGetDiagFieldW(handle.type(), handle.get(), record, kSeverityField, &severity, SQL_IS_INTEGER,
                                    nullptr)))
        return 0;
    return static_cast<int>(severity);
}

}  // namespace

std::vector<ProviderErrorInfo> diagnostics(const Handle& handle) {
    std::vector<ProviderErrorInfo> records;
    if (!handle) return records;
    std::u16string message(1024, u'\0');
    for (SQLSMALLINT i = 1;; ++i) {
        char16_t state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handle.type(), handle.get(), i, reinterpret_cast<SQLWCHAR*>(state), &native,
                                      wide(message), static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.assign(static_cast<std::size_t>(length) + 1, u'\0');
            rc = SQLGetDiagRecW(handle.type(), handle.get(), i, reinterpret_cast<SQLWCHAR*>(state), &native,
                                wide(message), static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!succeeded(rc)) break;
        const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(length), message.size() - 1);
        records.push_back({withoutDriverPrefixes(toUtf8(message.data(), used)), static_cast<long>(native),
                           toUtf8(state, 5), severityOf(handle, i)});
    }
    return records;
}

std::string withoutDriverPrefixes(const std::string& message) {
    std::size_t pos = 0;
    while (pos < message.size() && message[pos] == '[') {
        const auto close = message.find(']', pos);
        if (close == std::string::npos) break;
        pos = close + 1;
    }
    return message.substr(pos);
}

std::string leadingMessage(const std::vector<ProviderErrorInfo>& records) {
    for (const auto& r : records)
        if (r.sqlState.rfind("00", 0) != 0 && r.sqlState.rfind("01", 0) != 0) return r.description;
    return records.empty() ? std::string() : records.front().description;
}

bool isTimeout(const std::vector<ProviderErrorInfo>& records) {
    for (const auto& r : records)
        if (r.sqlState == "HYT00") return true;
    return false;
}

void raise(const std::vector<ProviderErrorInfo>& records) {
    const std::string message = leadingMessage(records);
    if (isTimeout(records)) throw TimeoutError(message, records);
    throw ProviderError(message, records);
}

}  // namespace vz::db::odbc
