#pragma once
#include <optional>
#include <string>

#include "db/connection.h"
#include "db/odbc_handle.h"

namespace vz::db {

// A SQL Server connection through the ODBC wide-character API. The driver is the configured
// one (section SQL, key ODBCDRIVER) or the best installed SQL Server driver; the connection
// keeps the driver's default application name.
class OdbcConnection : public Connection {
public:
    OdbcConnection() = default;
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

protected:
    void doOpen() override;

private:
    // Runs a batch to its end; answers its first result set when asked for rows.
    std::optional<ResultSet> run(const std::string& sql, bool wantRows);
    void endTransaction(SQLSMALLINT completion);
    void requireOpen() const;
    // Keeps the records of a call that did not simply succeed; throws when it failed.
    void check(SQLRETURN rc, const odbc::Handle& handle, const char* what);
    std::string info(SQLUSMALLINT type) const;

    odbc::Handle environment_;   // declared first: freed after the connection handle
    odbc::Handle connection_;
    bool connected_ = false;
    bool inTransaction_ = false;
};

class OdbcConnectionFactory : public ConnectionFactory {
public:
    std::unique_ptr<Connection> create() override { return std::make_unique<OdbcConnection>(); }
};

}  // namespace vz::db
