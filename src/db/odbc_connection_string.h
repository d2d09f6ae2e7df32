#pragma once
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

// The configured driver, else the best installed SQL Server driver, else the best known one
// (the driver manager's error then names what is missing).
std::string chooseOdbcDriver(const std::string& configured, const std::vector<std::string>& installed);


}  // namespace vz::db
