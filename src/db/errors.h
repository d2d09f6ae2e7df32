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
};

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

}  // namespace vz::db
