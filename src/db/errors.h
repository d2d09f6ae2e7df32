#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace vz::db {

// One diagnostic record of the driver or the server.
struct ProviderErrorInfo {
    std::string description;
    long nativeError = 0;
    std::string sqlState;
    // The server's severity of the message (class); 0 when the driver does not tell it.
    int severity = 0;
};

// Whether the records say that the connection is gone: the driver's SQLSTATE for a broken or
// closed connection (ODBC Appendix A: 08S01 communication link failure, 08003 connection not
// open, 08007 connection failure during transaction), or a server error of severity 20 or more
// ("Database Engine error severities": the task ends and in most cases the connection with it).
bool connectionLost(const std::vector<ProviderErrorInfo>& records);

// Whether the records hold a lock conflict that a later attempt may not meet: 1205, the deadlock
// victim whose transaction the server rolled back ("MSSQLSERVER_1205", "Handling deadlocks":
// resubmit after a short pause), or 1222, the lock request time-out, which cancels the statement
// alone ("Customizing the lock time-out").
bool lockConflict(const std::vector<ProviderErrorInfo>& records);

// A failure of the data-access layer itself (e.g. a statement that returns no result set
// where one is expected, a connection that is not open).
class DataAccessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure reported by the driver or the server, with every diagnostic record.
class ProviderError : public std::runtime_error {
public:
    ProviderError(const std::string& message, std::vector<ProviderErrorInfo> errors)
        : std::runtime_error(message), errors_(std::move(errors)) {}
    const std::vector<ProviderErrorInfo>& errors() const { return errors_; }
    // Native number of the first record, 0 when there is none.
    long nativeError() const { return errors_.empty() ? 0 : errors_.front().nativeError; }

private:
    std::vector<ProviderErrorInfo> errors_;
};

// The command time-out expired (SQLSTATE HYT00).
class TimeoutError : public ProviderError {
public:
    using ProviderError::ProviderError;
};

// The connection to the server is gone (`connectionLost` of its records): nothing more can be
// sent on it until it is opened again. It names the statement it happened at.
class ConnectionLostError : public ProviderError {
public:
    ConnectionLostError(const std::string& message, std::vector<ProviderErrorInfo> errors, std::string statement)
        : ProviderError(message, std::move(errors)), statement_(std::move(statement)) {}
    const std::string& statement() const { return statement_; }

private:
    std::string statement_;
};

}  // namespace vz::db
