#pragma once
#include <string>
#include <vector>

#include "db/errors.h"
#include "db/odbc_api.h"

namespace vz::db::odbc {

// Owns one ODBC handle (environment, connection or statement) and frees it at the end of its
// life; never throws from there. The owner of a handle must outlive the handles made from it.
class Handle {
public:
    Handle() = default;
    // Allocates a handle of the type under the parent (SQL_NULL_HANDLE for an environment).
    Handle(SQLSMALLINT type, SQLHANDLE parent);
    ~Handle() { reset(); }

    Handle(Handle&& other) noexcept;
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
    void reset() noexcept;

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// An environment handle set up for ODBC 3 behaviour.
Handle makeEnvironment();

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Every diagnostic record the handle holds, in order. Driver prefixes such as
// "[FreeTDS][SQL Server]" are removed so that the texts read as the server wrote them.
std::vector<ProviderErrorInfo> diagnostics(const Handle& handle);
std::string withoutDriverPrefixes(const std::string& message);

// The text that stands for a list of records: the first record that is an error rather than
// a warning or an informational message, else the first record.
std::string leadingMessage(const std::vector<ProviderErrorInfo>& records);
bool isTimeout(const std::vector<ProviderErrorInfo>& records);

// Throws the records as one failure: TimeoutError for an expired time-out, ProviderError otherwise.
[[noreturn]] void raise(const std::vector<ProviderErrorInfo>& records);

}  // namespace vz::db::odbc
