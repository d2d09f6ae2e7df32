#include "session/credentials.h"

#include <charconv>

#include "db/connection.h"
#include "run/context.h"
#include "run/run_state.h"
#include "support/config.h"
#include "support/log.h"
#include "support/statement_runner.h"
#include "support/ui_port.h"

namespace vz {

std::string connectionStringValue(const std::string& value) {
    // Whatever the reader trims away at either end must be kept inside quotes.
    const auto trimmedAway = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const bool needsQuotes = value.find(';') != std::string::npos ||
                             (!value.empty() && (value.front() == '"' || value.front() == '\'' ||
                                                 value.front() == '{' || trimmedAway(value.front()) ||
                                                 trimmedAway(value.back())));
    if (!needsQuotes) return value;
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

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
    Trace trace(ctx_.log, "TFrm_srvMain.SestavCS", " Server: " + server + "User: " + user);
    const auto& s = ctx_.state;
    std::string result = s.SQLProvider + "Persist Security Info=true;";
    if (s.FInstal_user == 2)
        result += "Integrated Security=SSPI;";
    else
        result += "User ID=" + connectionStringValue(user) + ";Password=" + connectionStringValue(pass) + ";";
    result += "Initial Catalog=" + connectionStringValue(db) + ";";
    result += "Data Source=" + connectionStringValue(server);
    return result;
}

std::string Credentials::Sestavuj(const std::string& db) {
    Trace trace(ctx_.log, "TFrm_srvMain.Sestavuj", " Database: " + db);
    return SestavCS(ctx_.state.FServer, ctx_.state.FJmeno, ctx_.state.FPassword, db);
}

std::string Credentials::GetSQLMaster() {
    Trace trace(ctx_.log, "TFrm_srvMain.GetSQLMaster");
    ctx_.state.FSQLMaster = Sestavuj("master");
    return ctx_.state.FSQLMaster;
}

void Credentials::SETSQLInstal(const std::string& Value) {
    Trace trace(ctx_.log, "TFrm_srvMain.SETSQLInstal", " Value: " + maskConnectionString(Value));
    ctx_.state.FSQLInstal = Value;
    ctx_.state.ADC_INSTAL->setConnectionString(Value);
}

void Credentials::setPassword(const std::string& Value) {
    Trace trace(ctx_.log, "TFrm_srvMain.setPassword");
    ctx_.log.addSecret(Value);
    ctx_.state.FPassword = Value;
    ctx_.state.FSQLMaster = Sestavuj("master");
}

void Credentials::setJmeno(const std::string& Value) {
    Trace trace(ctx_.log, "TFrm_srvMain.setJmeno");
    ctx_.state.FJmeno = Value;
}

bool Credentials::prihlaseni() {
    Trace trace(ctx_.log, "TFrm_srvMain.prihlaseni");
    auto& s = ctx_.state;
    if (s.ADC_master->connected()) return true;
    if (s.mode.logsInSilently()) {
        // A failed silent login has logged and shown its cause and noted the exit status.
        if (silentLogin) silentLogin();
        s.mode.zemoStartLoggedIn();
        return s.ADC_master->connected();
    }
    return interactiveLogin && interactiveLogin();
}

bool Credentials::beforeConnect(db::Connection& connection) {
    if (ctx_.state.FNespoustej) return false;
    connection.setCommandTimeout(config::commandTimeout());
    return true;
}

void Credentials::afterConnect(db::Connection& connection) { ctx_.exec._updateSqlWorkI(connection, "SET ARITHABORT ON"); }

bool Credentials::ADC_masterBeforeConnect() {
    Trace trace(ctx_.log, "TFrm_srvMain.ADC_masterBeforeConnect");
    return beforeConnect(*ctx_.state.ADC_master);
}

bool Credentials::ADC_INSTALBeforeConnect() {
    Trace trace(ctx_.log, "TFrm_srvMain.ADC_INSTALBeforeConnect");
    return beforeConnect(*ctx_.state.ADC_INSTAL);
}

bool Credentials::ADC_dataBeforeConnect() {
    Trace trace(ctx_.log, "TFrm_srvMain.ADC_dataBeforeConnect");
    return beforeConnect(*ctx_.state.ADC_data);
}

void Credentials::ADC_masterAfterConnect() {
    Trace trace(ctx_.log, "TFrm_srvMain.ADC_masterAfterConnect");
    auto& master = *ctx_.state.ADC_master;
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
    ctx_.ui.setText("L_NazevSQL", dataSource);
    ctx_.ui.setText("L_Nazevsqlx", dataSource);
    ctx_.ui.setText("L_verze", version);
    ctx_.ui.setText("L_verzex", version);
    ctx_.state.FVerze = majorVersion(version);
    if (ctx_.state.FVerze == 8) {
        ctx_.ui.setVisible("L_level", false);
        ctx_.ui.setVisible("Lc_Level", false);
    }
}

void Credentials::ADC_INSTALAfterConnect() {
    Trace trace(ctx_.log, "TFrm_srvMain.ADC_INSTALAfterConnect");
    afterConnect(*ctx_.state.ADC_INSTAL);
}

void Credentials::ADC_dataAfterConnect() {
    Trace trace(ctx_.log, "TFrm_srvMain.ADC_dataAfterConnect");
    afterConnect(*ctx_.state.ADC_data);
}

void Credentials::installConnectionHooks() {
    auto& s = ctx_.state;
    s.ADC_master->beforeConnect = [this] { return ADC_masterBeforeConnect(); };
    s.ADC_master->afterConnect = [this] { ADC_masterAfterConnect(); };
    s.ADC_INSTAL->beforeConnect = [this] { return ADC_INSTALBeforeConnect(); };
    s.ADC_INSTAL->afterConnect = [this] { ADC_INSTALAfterConnect(); };
    s.ADC_data->beforeConnect = [this] { return ADC_dataBeforeConnect(); };
    s.ADC_data->afterConnect = [this] { ADC_dataAfterConnect(); };
}

}  // namespace vz
