#pragma once
#include <string>
#include <vector>

#include "db/errors.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class Credentials;

// The login dialog `TFrm_SRV_PASSWORD` without its widgets: the window copies its fields in
// and out and shows the messages through the Ui. One object serves one login.
class LoginDialog {
public:
    // What the dialog's controls hold.
    struct Fields {
        std::string server;            // E_Server
        bool ntAuthentication = false; // Ch_Autentifikace
        std::string jmeno;             // E_Jmeno
        std::string password;          // ED_Password
    };

    LoginDialog(RunState& state, Log& log, const Settings& settings, Ui& ui, Credentials& credentials);

    // Initial state: name "sa", the configured server.
    void fillDefaults();
    // "Přihlásit": one login attempt. True when it succeeded and the dialog closes.
    bool logIn();
    // The silent login of the unattended modes, with the credentials taken at start-up.
    void prihlaseni();
    // The dialog closes: true for the OK result, false for abort.
    bool close();

    Fields fields;
    bool FPrihlaseni = false;

private:
    bool serverSupported();
    // The masked connection string and the driver's records (or `why` without records) to the log.
    void logFailedLogin(const std::string& why);
    void reportFailedLogin(const std::string& why);

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    Credentials& credentials_;
};

// What kept a login out, by the driver's records: the server refused the name or the password
// (18456); the driver did not trust the certificate of an encrypted connection (a network state
// whose text names the certificate or the SSL provider); it did not answer or could not be reached
// (a network or time-out state, an unknown host, no number at all); or something else the server said.
enum class LoginFailure { refused, certificate, unreachable, other };
LoginFailure loginFailureOf(const std::vector<db::ProviderErrorInfo>& errors);
// The sentence that tells the operator (and the log and the report) what to check.
std::string loginFailureText(LoginFailure failure, const std::string& server);

// The value of "Initial Catalog" in a connection string (quoted values unquoted).
std::string initialCatalogOf(const std::string& connectionString);

}  // namespace vz
