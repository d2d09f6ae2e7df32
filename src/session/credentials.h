#pragma once
#include <functional>
#include <string>

#include "support/scoped_flag.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class SidePanel;
class ChoicePage;
class StatementRunner;
namespace db { class Connection; }

// Credentials shared by the three connections, the connection strings composed from them,
// what happens each time one of the connections opens, and the login `prihlaseni`.
class Credentials {
public:
    Credentials(RunState& state, Log& log, const Settings& settings, Ui& ui, SidePanel& panel, ChoicePage& choicePage,
                StatementRunner& exec)
        : state_(state), log_(log), settings_(settings), ui_(ui), panel_(panel), choicePage_(choicePage), exec_(exec) {}
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;

    // The system's keyword form: provider, Persist Security Info, the login (or integrated
    // security), Initial Catalog, Data Source. Values that need it are quoted.
    std::string SestavCS(const std::string& server, const std::string& user, const std::string& pass,
                         const std::string& db);
    // `SestavCS` with the current server, login and password.
    std::string Sestavuj(const std::string& db);
    // Composes the `master` string anew (`FSQLMaster`) and answers it.
    std::string GetSQLMaster();
    // Connection string of the install database (`FSQLInstal` and `ADC_INSTAL`).
    void SETSQLInstal(const std::string& Value);
    // Connects `ADC_INSTAL` anew to the install database `name` of the server logged in to,
    // which becomes the run's install database (`FNAZEVINSTAL`). Throws when it cannot connect.
    void connectInstallDatabase(const std::string& name);
    // The strings last composed for `master` (`FSQLMaster`) and set for the install database
    // (`FSQLInstal`).
    const std::string& sqlMaster() const { return sqlMaster_; }
    const std::string& sqlInstal() const { return sqlInstal_; }
    // The password; never written to the log.
    void setPassword(const std::string& Value);
    void setJmeno(const std::string& Value);

    // Makes sure that `ADC_master` is connected: through the login dialog interactively, a
    // silent login in the unattended modes. False when it is not connected.
    bool prihlaseni();

    // Connection events. Before connect answers false to abort the connect silently.
    bool ADC_masterBeforeConnect();
    bool ADC_INSTALBeforeConnect();
    bool ADC_dataBeforeConnect();
    void ADC_masterAfterConnect();
    void ADC_INSTALAfterConnect();
    void ADC_dataAfterConnect();

    // Installs the events above on `ADC_master`, `ADC_INSTAL` and `ADC_data`.
    void installConnectionHooks();
    // No connection opens while the guard lives (`FNespoustej`): each connect is aborted
    // silently. Released on every way out.
    [[nodiscard]] ScopedFlag<bool> holdConnections() { return ScopedFlag<bool>(connectionsHeld_, true); }

    // Filled by the login dialog of the shell. `interactiveLogin` shows the dialog modally and
    // answers whether the login succeeded; `silentLogin` logs in with the credentials taken at
    // start-up and reports its own failures.
    std::function<bool()> interactiveLogin;
    std::function<void()> silentLogin;

private:
    bool beforeConnect(db::Connection& connection);
    void afterConnect(db::Connection& connection);

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    SidePanel& panel_;
    ChoicePage& choicePage_;
    StatementRunner& exec_;
    std::string sqlMaster_;
    std::string sqlInstal_;
    bool connectionsHeld_ = false;
};

// A value of the connection string as it must be written there: enclosed in double quotes,
// inner double quotes doubled, when it contains ";", starts with a quote or a brace, or has
// blanks, tabs or line breaks at either end; unchanged otherwise.
std::string connectionStringValue(const std::string& value);

// The major version of a "DBMS Version" text (e.g. 15 of "15.00.2000"); 8 when unreadable.
int majorVersion(const std::string& dbmsVersion);

}  // namespace vz
