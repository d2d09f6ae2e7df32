#include "db/odbc_connection.h"

#include "db/odbc_connection_string.h"
#include "db/odbc_drivers.h"
#include "db/odbc_result_reader.h"
#include "db/odbc_text.h"

namespace vz::db {

namespace {

// Seconds a login may take before the driver gives up.
constexpr SQLULEN loginTimeoutSeconds = 15;

// Records that say the driver cannot go on with the statement at all (a broken connection, a
// call out of sequence) rather than a failed statement of the batch.
bool endsTheBatch(const std::vector<ProviderErrorInfo>& records) {
    if (records.empty()) return true;
    for (const auto& r : records)
        if (r.sqlState.rfind("08", 0) == 0 || r.sqlState == "HY010" || r.sqlState == "HYT00") return true;
    return connectionLost(records);
}

}  // namespace

OdbcConnection::~OdbcConnection() { close(); }

void OdbcConnection::doOpen() {
    close();
    lost_ = false;
    errors_.clear();
    odbc::Handle environment = odbc::makeEnvironment();
    odbc::Handle connection(SQL_HANDLE_DBC, environment.get());
    SQLSetConnectAttrW(connection.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(loginTimeoutSeconds), 0);

    const OdbcOptions options = options_ ? options_() : OdbcOptions{};
    std::u16string text;
    try {
        const std::optional<std::string> driver = chooseOdbcDriver(options.driver, installedOdbcDrivers());
        if (!driver) {
            const std::string why = options.driver.empty()
                                        ? "No SQL Server ODBC driver is installed"
                                        : "The configured ODBC driver \"" + options.driver + "\" is not installed";
            throw ProviderError(why, {{why, 0, "IM002"}});
        }
        used_ = toOdbcConnectionString(connectionString(), *driver, options.transport);
        text = odbc::toUtf16(used_);
    } catch (const ProviderError& e) {
        errors_ = e.errors();
        throw;
    }
    const SQLRETURN rc = SQLDriverConnectW(connection.get(), nullptr, odbc::wide(text), static_cast<SQLSMALLINT>(text.size()),
                                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!odbc::succeeded(rc)) {
        // A login that fails is a refused or unreachable server, never a connection lost.
        errors_ = odbc::diagnostics(connection);
        if (errors_.empty()) errors_.push_back({"The connection could not be opened", 0, "HY000"});
        odbc::raise(errors_);
    }
    if (rc == SQL_SUCCESS_WITH_INFO) errors_ = odbc::diagnostics(connection);
    environment_ = std::move(environment);
    connection_ = std::move(connection);
    connected_ = true;
}

void OdbcConnection::close() {
    if (connection_ && connected_) {
        if (inTransaction_) SQLEndTran(SQL_HANDLE_DBC, connection_.get(), SQL_ROLLBACK);
        SQLDisconnect(connection_.get());
    }
    connection_.reset();
    environment_.reset();
    connected_ = false;
    inTransaction_ = false;
}

void OdbcConnection::requireOpen(const std::string& statement) const {
    if (lost_) {
        const std::string why = "The connection to the server was lost";
        throw ConnectionLostError(why, {{why, 0, "08003"}}, statement);
    }
    if (!connected_) throw DataAccessError("The connection is not open");
}

void OdbcConnection::check(SQLRETURN rc, const odbc::Handle& handle, const char* what) {
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA) return;
    errors_ = odbc::diagnostics(handle);
    if (rc == SQL_SUCCESS_WITH_INFO) return;
    if (errors_.empty()) errors_.push_back({what, 0, "HY000"});
    fail(errors_, {});
}

bool OdbcConnection::driverSaysDead() const {
    // SQL_ATTR_CONNECTION_DEAD ("SQLGetConnectAttr"): the driver's latest knowledge that the
    // connection to the server has been lost (SQL_CD_TRUE). FreeTDS tells a server gone under a
    // statement only so, with a general error (HY000) as the statement's record.
    if (!connection_) return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return odbc::succeeded(SQLGetConnectAttrW(connection_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

void OdbcConnection::fail(const std::vector<ProviderErrorInfo>& records, const std::string& statement) {
    errors_ = records;
    if (connectionLost(records) || driverSaysDead()) {
        close();
        lost_ = true;
        errors_ = records;
        throw ConnectionLostError(odbc::leadingMessage(records), records, statement);
    }
    odbc::raise(records);
}

std::optional<ResultSet> OdbcConnection::run(const std::string& sql, bool wantRows) {
    requireOpen(sql);
    errors_.clear();
    odbc::Handle statement(SQL_HANDLE_STMT, connection_.get());
    SQLSetStmtAttrW(statement.get(), SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(commandTimeout(), 0))), 0);
    // Batches go to the server as written: a "{" in a script is no escape sequence for the
    // driver to rewrite (learn.microsoft.com: SQLSetStmtAttr Function, SQL_ATTR_NOSCAN). A driver
    // that does not know the attribute keeps its default.
    SQLSetStmtAttrW(statement.get(), SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_NOSCAN_ON)), 0);

    std::u16string text = odbc::toUtf16(sql);
    SQLRETURN rc = SQLExecDirectW(statement.get(), odbc::wide(text), static_cast<SQLINTEGER>(text.size()));
    std::optional<ResultSet> first;
    std::vector<ProviderErrorInfo> records;
    bool failed = false;
    bool firstCall = true;
    // Every result of the batch is walked through: a later statement's error only shows when
    // its result is reached.
    for (;;) {
        if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_ERROR) {
            auto more = odbc::diagnostics(statement);
            // Some drivers answer a look past the last result with a sequence error: nothing lost.
            if (rc == SQL_ERROR && !firstCall && more.size() == 1 && more.front().sqlState == "HY010") break;
            records.insert(records.end(), more.begin(), more.end());
            if (rc == SQL_ERROR) {
                failed = true;
                if (endsTheBatch(more)) break;
            }
        } else if (rc != SQL_SUCCESS && rc != SQL_NO_DATA) {
            records.push_back({"The statement could not be run", 0, "HY000"});
            failed = true;
            break;
        }
        if (odbc::succeeded(rc)) {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(statement.get(), &columns);
            if (columns > 0 && wantRows && !first) {
                ResultSet rows;
                if (!odbc::readResultSet(statement, columns, rows, records)) {
                    failed = true;
                    if (endsTheBatch(records)) break;
                }
                first = std::move(rows);
            }
        }
        rc = SQLMoreResults(statement.get());
        firstCall = false;
        if (rc == SQL_NO_DATA) break;
    }
    errors_ = records;
    if (failed) {
        // The statement's handle goes before a lost connection's handle does.
        statement.reset();
        fail(records, sql);
    }
    return first;
}

void OdbcConnection::execute(const std::string& sql) { run(sql, false); }

ResultSet OdbcConnection::query(const std::string& sql) {
    auto rows = run(sql, true);
    if (!rows) throw DataAccessError("Příkaz nevrátil žádnou sadu záznamů");
    return std::move(*rows);
}

std::string OdbcConnection::info(SQLUSMALLINT type) const {
    char16_t buffer[512] = {};
    SQLSMALLINT bytes = 0;
    if (!odbc::succeeded(SQLGetInfoW(connection_.get(), type, buffer, sizeof buffer, &bytes))) return {};
    return odbc::toUtf8(buffer, std::min<std::size_t>(static_cast<std::size_t>(bytes) / 2, 511));
}

std::string OdbcConnection::property(const std::string& name) {
    if (!connected_) return {};
    if (name == "DBMS Version") return info(SQL_DBMS_VER);
    if (name == "Data Source Name") {
        // Without a DSN the driver names no data source; the server's own name stands for it.
        std::string value = info(SQL_DATA_SOURCE_NAME);
        return value.empty() ? info(SQL_SERVER_NAME) : value;
    }
    return {};
}

std::string OdbcConnection::currentDatabase() {
    // Before a connect (or after a refused one) the database asked for is the answer.
    if (!connected_) return parseConnectionString(connectionString()).database;
    char16_t buffer[512] = {};
    SQLINTEGER bytes = 0;
    check(SQLGetConnectAttrW(connection_.get(), SQL_ATTR_CURRENT_CATALOG, buffer, sizeof buffer, &bytes), connection_,
          "The current database could not be read");
    return odbc::toUtf8(buffer, std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLINTEGER>(bytes, 0)) / 2, 511));
}

void OdbcConnection::beginTransaction() {
    requireOpen("BEGIN TRANSACTION");
    if (inTransaction_) throw DataAccessError("A transaction is already active");
    errors_.clear();
    check(SQLSetConnectAttrW(connection_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          connection_, "The transaction could not be started");
    inTransaction_ = true;
}

void OdbcConnection::commit() { endTransaction(SQL_COMMIT); }
void OdbcConnection::rollback() { endTransaction(SQL_ROLLBACK); }

void OdbcConnection::endTransaction(SQLSMALLINT completion) {
    const char* statement = completion == SQL_COMMIT ? "COMMIT TRANSACTION" : "ROLLBACK TRANSACTION";
    requireOpen(statement);
    if (!inTransaction_) throw DataAccessError("No transaction is active");
    errors_.clear();
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection_.get(), completion);
    std::vector<ProviderErrorInfo> endRecords;
    if (rc != SQL_SUCCESS) endRecords = odbc::diagnostics(connection_);
    // Back to one transaction per statement whatever the outcome.
    inTransaction_ = false;
    SQLSetConnectAttrW(connection_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    errors_ = endRecords;
    if (!odbc::succeeded(rc)) {
        if (errors_.empty()) errors_.push_back({"The transaction could not be ended", 0, "HY000"});
        fail(errors_, statement);
    }
}

}  // namespace vz::db
