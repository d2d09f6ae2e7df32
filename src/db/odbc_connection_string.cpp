#include "db/odbc_connection_string.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "db/errors.h"

namespace vz::db {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == prefix;
}

bool isFreeTds(const std::string& driver) { return lower(driver).find("freetds") != std::string::npos || lower(driver).find("tdsodbc") != std::string::npos; }

// Server, instance and port of a Data Source: host, host\instance, host,port; "(local)", "."
// and an empty name mean this machine.
struct ServerAddress {
    std::string host;
    std::string instance;
    std::string port;
};

ServerAddress addressOf(std::string dataSource, bool freeTds) {
    ServerAddress a;
    dataSource = trimmed(dataSource);
    if (startsWithNoCase(dataSource, "tcp:")) dataSource = trimmed(dataSource.substr(4));
    if (const auto comma = dataSource.rfind(','); comma != std::string::npos) {
        a.port = trimmed(dataSource.substr(comma + 1));
        dataSource = trimmed(dataSource.substr(0, comma));
    }
    if (const auto slash = dataSource.find('\\'); slash != std::string::npos) {
        a.instance = dataSource.substr(slash + 1);
        dataSource = dataSource.substr(0, slash);
    }
    a.host = dataSource;
    if (a.host.empty() || a.host == "." || lower(a.host) == "(local)") a.host = freeTds ? "127.0.0.1" : "localhost";
    return a;
}

// Value in ODBC braces, so that ";", quotes and braces survive: "}" doubled inside as the
// standard says, except for FreeTDS, which takes everything up to the first "};" as it is.
std::string odbcQuoted(const std::string& value, bool freeTds) {
    if (freeTds) {
        if (value.find("};") != std::string::npos)
            throw ProviderError("The FreeTDS driver cannot take a connection value containing \"};\"",
                                {{"The FreeTDS driver cannot take a connection value containing \"};\"", 0, "HY000"}});
        return "{" + value + "}";
    }
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

}  // namespace

ConnectionSettings parseConnectionString(const std::string& text) {
    ConnectionSettings s;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto eq = text.find('=', i);
        if (eq == std::string::npos) break;
        const std::string key = lower(trimmed(text.substr(i, eq - i)));
        i = eq + 1;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::string value;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            while (i < text.size()) {
                if (text[i] == quote) {
                    if (i + 1 < text.size() && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            const auto semi = text.find(';', i);
            i = semi == std::string::npos ? text.size() : semi + 1;
        } else {
            const auto semi = text.find(';', i);
            value = trimmed(text.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
            i = semi == std::string::npos ? text.size() : semi + 1;
        }
        if (key == "data source" || key == "server" || key == "address" || key == "addr" || key == "network address")
            s.server = value;
        else if (key == "initial catalog" || key == "database")
            s.database = value;
        else if (key == "user id" || key == "uid")
            s.user = value;
        else if (key == "password" || key == "pwd")
            s.password = value;
        else if (key == "integrated security" || key == "trusted_connection")
            s.integratedSecurity = lower(value) == "sspi" || lower(value) == "true" || lower(value) == "yes";
    }
    return s;
}

bool knowsTrustServerCertificate(const std::string& driver) {
    // DSN and Connection String Keywords and Attributes (ODBC Driver for SQL Server), and Using
    // Connection String Keywords with SQL Server Native Client: both list TrustServerCertificate.
    const std::string name = lower(trimmed(driver));
    const bool microsoftOdbc = startsWithNoCase(name, "odbc driver ") && name.find("for sql server") != std::string::npos;
    return microsoftOdbc || startsWithNoCase(name, "sql server native client");
}

std::string toOdbcConnectionString(const std::string& systemString, const std::string& driver,
                                   const TransportSecurity& transport) {
    const ConnectionSettings s = parseConnectionString(systemString);
    const bool freeTds = isFreeTds(driver);
    const ServerAddress a = addressOf(s.server, freeTds);

    std::string server = a.host;
    if (!a.instance.empty()) server += "\\" + a.instance;
    if (!a.port.empty() && !freeTds) server += "," + a.port;

    const auto quoted = [freeTds](const std::string& value) { return odbcQuoted(value, freeTds); };
    std::string out = "Driver=" + quoted(driver) + ";Server=" + quoted(server) + ";";
    if (freeTds && !a.port.empty()) out += "Port=" + quoted(a.port) + ";";
    if (!s.database.empty()) out += "Database=" + quoted(s.database) + ";";
    if (s.integratedSecurity)
        out += freeTds ? "Trusted_Connection=Yes;" : "Trusted_Connection=yes;";
    else
        out += "UID=" + quoted(s.user) + ";PWD=" + quoted(s.password) + ";";
    out += "APP=" + quoted(kProgramName) + ";";
    if (freeTds) out += "TDS_Version=7.4;ClientCharset=UTF-8;";
    if (transport.encryptionOff) out += freeTds ? "Encryption=off;" : "Encrypt=no;";
    if (transport.trustServerCertificate && knowsTrustServerCertificate(driver)) out += "TrustServerCertificate=yes;";
    out.pop_back();
    return out;
}

const std::vector<std::string>& sqlServerDrivers() {
    static const std::vector<std::string> drivers{
        "ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "ODBC Driver 13 for SQL Server",
        "ODBC Driver 11 for SQL Server", "SQL Server Native Client 11.0", "SQL Server", "FreeTDS"};
    return drivers;
}

std::optional<std::string> chooseOdbcDriver(const std::string& configured, const std::vector<std::string>& installed) {
    const auto installedAs = [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& present : installed)
            if (lower(trimmed(present)) == lower(name)) return present;
        return std::nullopt;
    };
    if (!trimmed(configured).empty()) return installedAs(trimmed(configured));
    for (const auto& name : sqlServerDrivers())
        if (auto present = installedAs(name)) return present;
    return std::nullopt;
}

}  // namespace vz::db
