#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vz::db {

// What a SQL Server driver needs from the system's connection string
// ("Provider=...;Persist Security Info=true;User ID=...;Password=...;Initial Catalog=...;Data Source=...").
struct ConnectionSettings {
    std::string server;        // Data Source as written
    std::string database;      // Initial Catalog
    std::string user;          // User ID
    std::string password;      // Password
    bool integratedSecurity = false;
};

// Reads a keyword string by the usual rules: keywords without regard to case or surrounding
// blanks, values trimmed unless enclosed in "..." or '...' (the quote doubled inside), the last
// occurrence of a keyword wins.
ConnectionSettings parseConnectionString(const std::string& text);

// The driver's connection string for the system's one. `driver` is the ODBC driver's name;
// `encryptionOff` switches transport encryption off, otherwise the driver's default stands.
// Throws ProviderError for a value that the driver cannot take whole (FreeTDS ends a braced
// value at the first "};"), rather than let the rest be read as further keywords.
std::string toOdbcConnectionString(const std::string& systemString, const std::string& driver, bool encryptionOff);

// The SQL Server drivers a connection may use, best first.
const std::vector<std::string>& sqlServerDrivers();

// The driver a connection uses: the configured one when it is installed; without one configured,
// the best installed SQL Server driver. Nothing when that driver is not installed: a connection
// never names a driver that the driver manager does not have. Answers the installed spelling.
std::optional<std::string> chooseOdbcDriver(const std::string& configured, const std::vector<std::string>& installed);


}  // namespace vz::db
