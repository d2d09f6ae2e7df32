#pragma once
#include <functional>
#include <optional>
#include <string>

#include "db/connection.h"
#include "db/odbc_connection_string.h"
#include "db/odbc_handle.h"

namespace vz::db {

// How a connection reaches the driver; the caller fills it (from the configuration).
struct OdbcOptions {
    std::string driver;          // registered driver name; empty: the best installed SQL Server driver
    TransportSecurity transport;  // encryption off, or the server's own certificate accepted
};
// Asked at every open, so that a changed configuration takes effect on the next connection.
using OdbcOptionsSource = std::function<OdbcOptions()>;

// A SQL Server connection through the ODBC wide-character API. The driver is the one the
// options name or the best installed SQL Server driver; the server records the session under
// the program's name (APP).
class OdbcConnection : public Connection {
public:
    explicit OdbcConnection(OdbcOptionsSource options = {}) : options_(std::move(options)) {}
    ~OdbcConnection() override;

    void close() override;
    bool connected() const override { return connected_; }

    void execute(const std::string& sql) override;
    ResultSet query(const std::string& sql) override;

    std::string property(const std::string& name) override;
    std::string currentDatabase() override;

    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return inTransaction_; }
    // The ODBC string of the last open: the chosen driver and the transport's keys included.
    std::string connectionStringUsed() const override { return used_.empty() ? connectionString() : used_; }

protected:
    void doOpen() override;

private:
    // Runs a batch to its end; answers its first result set when asked for rows.
    std::optional<ResultSet> run(const std::string& sql, bool wantRows);
    void endTransaction(SQLSMALLINT completion);
    // Throws unless the connection is open; a lost one says so, with the statement that was to go.
    void requireOpen(const std::string& statement = {}) const;
    // Keeps the records of a call that did not simply succeed; throws when it failed.
    void check(SQLRETURN rc, const odbc::Handle& handle, const char* what);
    // Throws the records of a failed call. Records that say the connection is gone close it first:
    // nothing more is sent on it until it is opened again.
    [[noreturn]] void fail(const std::vector<ProviderErrorInfo>& records, const std::string& statement);
    bool driverSaysDead() const;
    std::string info(SQLUSMALLINT type) const;

    OdbcOptionsSource options_;
    odbc::Handle environment_;   // declared first: freed after the connection handle
    odbc::Handle connection_;
    bool connected_ = false;
    bool lost_ = false;          // closed because the server or the network ended it
    bool inTransaction_ = false;
    std::string used_;           // the ODBC string of the last open
};

class OdbcConnectionFactory : public ConnectionFactory {
public:
    explicit OdbcConnectionFactory(OdbcOptionsSource options = {}) : options_(std::move(options)) {}
    std::unique_ptr<Connection> create() override { return std::make_unique<OdbcConnection>(options_); }

private:
    OdbcOptionsSource options_;
};

}  // namespace vz::db
