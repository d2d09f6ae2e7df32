/*
 * Composes connection strings from the server, login and password kept in the shared run state and
 * applies them to the three connections. The name and password setters update that state;
 * `setPassword` and `GetSQLMaster` recompose the `master` string, and `connectInstallDatabase`
 * points `ADC_INSTAL` at a named database. `installConnectionHooks` must run before any connection
 * opens. From then on, each connect first passes the hold check and gets the command timeout, and
 * afterwards gets ARITHABORT. The master connection also records the server's major version in
 * `FVerze`. `prihlaseni` picks the silent or interactive login by run mode.
 */
#include "session/credentials.h"

#include <charconv>

#include "db/connection.h"
#include "run/run_state.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/choice_page.h"
#include "support/side_panel.h"
#include "support/statement_runner.h"
#include "support/ui_port.h"

namespace vz {

// For example, `a;b` becomes `"a;b"` and `p"w;` becomes `"p""w;"`, while `x"y` stays as it is
// because its quote is neither first nor last. An empty value is returned empty.
std::string connectionStringValue(const std::string& value) {
    // Whatever the reader trims away at either end must be kept inside quotes.
    const auto trimmedAway = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const bool needsQuotes = value.find(';') != std::string::npos ||
                             (!value.empty() && (value.front() == '"' || value.front() == '\'' ||
                                                 value.front() == '{' || trimmedAway(value.front()) ||
                                                 trimmedAway(value.back())));
    if (!needsQuotes) return value;
    std::string out = "\"";
    // Doubling each inner quote means a reader ends the value only at the closing quote that is
    // appended last.
    for (char c : value) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// For "15.00.2000" the dot is at 2 and "15" parses to 15. "1x.0" fails because parsing stops
// before the dot, ".5" fails because the dot is first, and text with no dot gives 8.
int majorVersion(const std::string& dbmsVersion) {
    const auto dot = dbmsVersion.find('.');
    if (dot == std::string::npos || dot == 0) return 8;
    int value = 0;
    const char* first = dbmsVersion.data();
    const char* last = first + dot;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last ? value : 8;
}

std::string Credentials::SestavCS(const std::string& server, const std::string& user, const std::string& pass,
                                  const std::string& db) {
    Trace trace(log_, "TFrm_srvMain.SestavCS", " Server: " + server + "User: " + user);
    const auto& s = state_;
    // `SQLProvider` is prepended verbatim with "Persist Security Info" directly after it, so any
    // separator must already be part of `SQLProvider`.
    std::string result = s.SQLProvider + "Persist Security Info=true;";
    // The value 2 is what the login dialog stores for NT authentication; it leaves out the user
    // and password entirely.
    if (s.FInstal_user == 2)
        result += "Integrated Security=SSPI;";
    else
        result += "User ID=" + connectionStringValue(user) + ";Password=" + connectionStringValue(pass) + ";";
    result += "Initial Catalog=" + connectionStringValue(db) + ";";
    result += "Data Source=" + connectionStringValue(server);
    return result;
}

std::string Credentials::Sestavuj(const std::string& db) {
    Trace trace(log_, "TFrm_srvMain.Sestavuj", " Database: " + db);
    return SestavCS(state_.FServer, state_.FJmeno, state_.FPassword, db);
}

std::string Credentials::GetSQLMaster() {
    Trace trace(log_, "TFrm_srvMain.GetSQLMaster");
    // Every call recomposes from the current state, so `sqlMaster_` follows the latest server,
    // name and password.
    sqlMaster_ = Sestavuj("master");
    return sqlMaster_;
}

void Credentials::SETSQLInstal(const std::string& Value) {
    // The value is masked in the trace because it can carry the password.
    Trace trace(log_, "TFrm_srvMain.SETSQLInstal", " Value: " + maskConnectionString(Value));
    sqlInstal_ = Value;
    state_.ADC_INSTAL->setConnectionString(Value);
}

void Credentials::connectInstallDatabase(const std::string& name) {
    state_.ADC_INSTAL->close();
    // If `open` throws, `FNAZEVINSTAL` and `sqlInstal_` already name the new database.
    state_.FNAZEVINSTAL = name;
    SETSQLInstal(Sestavuj(name));
    state_.ADC_INSTAL->open();
}

void Credentials::setPassword(const std::string& Value) {
    Trace trace(log_, "TFrm_srvMain.setPassword");
    // The password is registered as a secret before it is stored. `setJmeno` does not recompose,
    // so the name should be set before the password.
    log_.addSecret(Value);
    state_.FPassword = Value;
    sqlMaster_ = Sestavuj("master");
}

void Credentials::setJmeno(const std::string& Value) {
    Trace trace(log_, "TFrm_srvMain.setJmeno");
    state_.FJmeno = Value;
}

bool Credentials::prihlaseni() {
    Trace trace(log_, "TFrm_srvMain.prihlaseni");
    auto& s = state_;
    // When master is already connected, no login runs.
    if (s.ADC_master->connected()) return true;
    if (s.mode.logsInSilently()) {
        // A failed silent login has logged and shown its cause and noted the exit status.
        if (silentLogin) silentLogin();
        // This runs whether or not the silent login succeeded; the answer comes only from the
        // connection state.
        s.mode.zemoStartLoggedIn();
        return s.ADC_master->connected();
    }
    // An unset dialog callback counts as a failed login.
    return interactiveLogin && interactiveLogin();
}

bool Credentials::beforeConnect(db::Connection& connection) {
    // While `holdConnections` is alive, every connect is refused here, before any timeout is
    // applied.
    if (connectionsHeld_) return false;
    connection.setCommandTimeout(settings_.commandTimeout);
    return true;
}

void Credentials::afterConnect(db::Connection& connection) { exec_._updateSqlWorkI(connection, "SET ARITHABORT ON"); }

bool Credentials::ADC_masterBeforeConnect() {
    Trace trace(log_, "TFrm_srvMain.ADC_masterBeforeConnect");
    return beforeConnect(*state_.ADC_master);
}

bool Credentials::ADC_INSTALBeforeConnect() {
    Trace trace(log_, "TFrm_srvMain.ADC_INSTALBeforeConnect");
    return beforeConnect(*state_.ADC_INSTAL);
}

bool Credentials::ADC_dataBeforeConnect() {
    Trace trace(log_, "TFrm_srvMain.ADC_dataBeforeConnect");
    return beforeConnect(*state_.target.ADC_data);
}

void Credentials::ADC_masterAfterConnect() {
    Trace trace(log_, "TFrm_srvMain.ADC_masterAfterConnect");
    auto& master = *state_.ADC_master;
    afterConnect(master);
    // An unreadable property counts as unknown: the version then stays at 8.
    auto property = [&](const std::string& name) {
        try {
            return master.property(name);
        } catch (const std::exception&) {
            return std::string();
        }
    };
    const std::string version = property("DBMS Version");
    const std::string dataSource = property("Data Source Name");
    panel_.showServer(dataSource, version);
    state_.FVerze = majorVersion(version);
    if (state_.FVerze == 8) choicePage_.hideLevel();
}

void Credentials::ADC_INSTALAfterConnect() {
    Trace trace(log_, "TFrm_srvMain.ADC_INSTALAfterConnect");
    afterConnect(*state_.ADC_INSTAL);
}

void Credentials::ADC_dataAfterConnect() {
    Trace trace(log_, "TFrm_srvMain.ADC_dataAfterConnect");
    afterConnect(*state_.target.ADC_data);
}

void Credentials::installConnectionHooks() {
    auto& s = state_;
    s.ADC_master->beforeConnect = [this] { return ADC_masterBeforeConnect(); };
    s.ADC_master->afterConnect = [this] { ADC_masterAfterConnect(); };
    s.ADC_INSTAL->beforeConnect = [this] { return ADC_INSTALBeforeConnect(); };
    s.ADC_INSTAL->afterConnect = [this] { ADC_INSTALAfterConnect(); };
    s.target.ADC_data->beforeConnect = [this] { return ADC_dataBeforeConnect(); };
    s.target.ADC_data->afterConnect = [this] { ADC_dataAfterConnect(); };
}

}  // namespace vz
