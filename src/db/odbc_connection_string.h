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

// The name under which the server records the program's sessions (the ODBC keyword APP), so that
// its sessions are told from the others' (the run lock, the connected users).
inline constexpr const char* kProgramName = "vurazavur";

// How the transport to the server is protected.
struct TransportSecurity {
    bool encryptionOff = false;            // encryption switched off altogether
    bool trustServerCertificate = false;   // encryption kept, the server's own certificate accepted
};

// The driver's connection string for the system's one. `driver` is the ODBC driver's name. The
// driver's default encryption stands unless `transport` switches it off; the server's own
// certificate is accepted only where asked and only by the drivers that know the keyword.
// Every string names the program (APP). Throws ProviderError for a value that the driver
// cannot take whole (FreeTDS ends a braced value at the first "};"), rather than let the rest
// be read as further keywords.
std::string toOdbcConnectionString(const std::string& systemString, const std::string& driver,
                                   const TransportSecurity& transport);

// Whether the driver takes the keyword TrustServerCertificate: the Microsoft ODBC drivers and
// the Native Client do; the system's old "SQL Server" driver and FreeTDS do not.
bool knowsTrustServerCertificate(const std::string& driver);

// The SQL Server drivers a connection may use, best first.
const std::vector<std::string>& sqlServerDrivers();

// The driver a connection uses: the configured one when it is installed; without one configured,
// the best installed SQL Server driver. Nothing when that driver is not installed: a connection
// never names a driver that the driver manager does not have. Answers the installed spelling.
std::optional<std::string> chooseOdbcDriver(const std::string& configured, const std::vector<std::string>& installed);


}  // namespace vz::db
