#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/errors.h"
#include "db/result_set.h"

namespace vz::db {

// One database connection. The connection string is the system's own keyword form
// ("Provider=...;User ID=...;Password=...;Initial Catalog=...;Data Source=..."); an
// implementation translates it for its driver. Failures throw DataAccessError or
// ProviderError (TimeoutError for an expired command time-out); the provider errors of the
// last failure stay available through errors().
class Connection {
public:
    virtual ~Connection() = default;

    void setConnectionString(const std::string& value) { connectionString_ = value; }
    const std::string& connectionString() const { return connectionString_; }
    // The connection string the last open handed to the driver (the password in it): what a
    // log of a failed login names. The connection string itself where none other is used.
    virtual std::string connectionStringUsed() const { return connectionString_; }

    // Command time-out in seconds (0: none); every statement takes it.
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }
    int commandTimeout() const { return commandTimeout_; }

    // Called before every connect; answering false aborts the connect silently.
    std::function<bool()> beforeConnect;
    // Called after every successful connect.
    std::function<void()> afterConnect;

    // Opens with the current connection string (runs the hooks). Does nothing when open.
    void open();
    virtual void close() = 0;
    virtual bool connected() const = 0;

    // Runs a batch for its effect; result sets of the batch are drained.
    virtual void execute(const std::string& sql) = 0;
    // Runs a batch and answers its first result set, fully fetched; DataAccessError when the
    // batch returns none.
    virtual ResultSet query(const std::string& sql) = 0;

    // "DBMS Version" (e.g. "15.00.2000") and "Data Source Name"; empty when unknown.
    virtual std::string property(const std::string& name) = 0;
    // The database in use; before a connect, the one the connection string asks for.
    virtual std::string currentDatabase() = 0;

    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Provider errors of the last failure (and informational messages of the last success).
    const std::vector<ProviderErrorInfo>& errors() const { return errors_; }

protected:
    virtual void doOpen() = 0;
    std::vector<ProviderErrorInfo> errors_;

private:
    std::string connectionString_;
    int commandTimeout_ = 30;
};

// Makes connections of the one real kind (ODBC) in the product, fakes in tests.
class ConnectionFactory {
public:
    virtual ~ConnectionFactory() = default;
    virtual std::unique_ptr<Connection> create() = 0;
};

}  // namespace vz::db
