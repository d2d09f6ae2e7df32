/*
 * Carries out the login dialog's actions on `ADC_master` and turns failures into messages for the
 * operator. `logIn` serves the OK button: it stores the trimmed server, login kind, name and
 * password through `Credentials`, then opens master. `prihlaseni` does the same for the unattended
 * modes with the credentials already in the run state, and it notes an exit status for every
 * failure. Both then reject servers older than major version 11. `FPrihlaseni` follows the outcome
 * of each attempt, and `close` returns it. `loginFailureOf`, `loginFailureText` and
 * `initialCatalogOf` read the driver's error records and the connection string to build the
 * message.
 */
#include "session/login_dialog.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "db/connection.h"
#include "run/run_state.h"
#include "session/credentials.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

namespace {

const char* const kCaption = kApplicationTitle;

}  // namespace

namespace {

// The drivers report a certificate they do not trust as a failed connection (08001) in the words
// of their SSL provider: "SSL Provider: The certificate chain was issued by an authority that is
// not trusted" (Windows), "SSL Provider: [error:...:certificate verify failed:self-signed
// certificate]" (Linux).
bool certificateRefused(const db::ProviderErrorInfo& error) {
    // Only connection states beginning with "08" qualify. For example, 08001 with "SSL Provider:
    // ..." counts, while the same text under state 42000 does not.
    if (error.sqlState.rfind("08", 0) != 0) return false;
    const std::string text = upperAscii(error.description);
    return text.find("CERTIFICATE") != std::string::npos || text.find("SSL PROVIDER") != std::string::npos;
}

}  // namespace

LoginFailure loginFailureOf(const std::vector<db::ProviderErrorInfo>& errors) {
    // Certificate records are searched across the whole list first, so they outrank a 18456 record
    // that comes earlier.
    for (const auto& error : errors)
        if (certificateRefused(error)) return LoginFailure::certificate;
    bool numbered = false;
    for (const auto& error : errors) {
        // From here on the first deciding record wins. For example, records HYT00 then 18456 give
        // `unreachable`.
        if (error.nativeError == 18456) return LoginFailure::refused;
        const bool network = error.sqlState.rfind("08", 0) == 0 || error.sqlState.rfind("HYT", 0) == 0;
        if (network) return LoginFailure::unreachable;
        if (error.nativeError != 0) numbered = true;
    }
    // An empty list, or records that all have native number 0, count as unreachable.
    return numbered ? LoginFailure::other : LoginFailure::unreachable;
}

std::string loginFailureText(LoginFailure failure, const std::string& server) {
    switch (failure) {
        case LoginFailure::refused:
            return "Server " + server + " odmítl přihlašovací jméno nebo heslo (chyba 18456). Zkontrolujte jméno "
                   "a heslo přihlášení bez obsluhy (vurazavur.ini, příkazový řádek, proměnná VURAZAVUR_HESLO).";
        case LoginFailure::certificate:
            return "Ovladač odmítl šifrované spojení se serverem " + server + ": nedůvěřuje certifikátu serveru. "
                   "V sekci SQL souboru vurazavur.ini nastavte TRUSTSERVERCERTIFICATE=1 (spojení zůstane "
                   "šifrované a přijme vlastní certifikát serveru), nebo ENCRYPT=0 (šifrování se vypne úplně); "
                   "lepší je dát serveru certifikát, kterému tento počítač důvěřuje.";
        case LoginFailure::unreachable:
            return "Server " + server + " neodpověděl nebo není dosažitelný. Zkontrolujte název serveru "
                   "(klíč SERVER v sekci SQL), síť a zda server běží.";
        case LoginFailure::other: break;
    }
    return "Přihlášení k serveru " + server + " se nezdařilo. Příčinu uvádí ovladač v řádcích výše.";
}

std::string initialCatalogOf(const std::string& connectionString) {
    const std::string key = "Initial Catalog=";
    std::size_t pos = connectionString.find(key);
    // The key must start the string or follow a ";", and the match is case-sensitive, as
    // `SestavCS` writes it.
    while (pos != std::string::npos && pos != 0 && connectionString[pos - 1] != ';')
        pos = connectionString.find(key, pos + 1);
    if (pos == std::string::npos) return {};
    pos += key.size();
    // For a quoted value, `"a""b";` yields `a"b`. An unclosed quote takes the rest of the string.
    if (pos < connectionString.size() && connectionString[pos] == '"') {
        std::string value;
        for (std::size_t i = pos + 1; i < connectionString.size(); ++i) {
            if (connectionString[i] == '"') {
                if (i + 1 < connectionString.size() && connectionString[i + 1] == '"') {
                    value += '"';
                    ++i;
                    continue;
                }
                break;
            }
            value += connectionString[i];
        }
        return value;
    }
    const auto end = connectionString.find(';', pos);
    // An unquoted value runs to the next ";" or to the end of the string.
    return connectionString.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

LoginDialog::LoginDialog(RunState& state, Log& log, const Settings& settings, Ui& ui, Credentials& credentials)
    : state_(state), log_(log), settings_(settings), ui_(ui), credentials_(credentials) {}

void LoginDialog::fillDefaults() {
    Trace trace(log_, "TFrm_SRV_PASSWORD.FormCreate");
    FPrihlaseni = false;
    fields.jmeno = "sa";
    fields.server = settings_.server;
}

bool LoginDialog::logIn() {
    Trace trace(log_, "TFrm_SRV_PASSWORD.B_OKClick");
    RunState& s = state_;
    s.FServer = trimmed(fields.server);
    try {
        // A failure to write the configuration is only logged, and the login goes on.
        writeServer(settings_, s.FServer);
    } catch (const std::exception& e) {
        // A configuration that cannot be written must not keep the operator from logging in.
        log_.line(e.what());
    }
    s.FInstal_user = fields.ntAuthentication ? 2 : 0;
    // The name is set before the password, because `setPassword` recomposes the `master` string
    // from the name already stored; `GetSQLMaster` then composes it again for the connection.
    credentials_.setJmeno(trimmed(fields.jmeno));
    credentials_.setPassword(fields.password);
    s.ADC_master->setConnectionString(credentials_.GetSQLMaster());
    // This is set before opening so that `close` reports success only if no later step clears it;
    // every failure path below resets it.
    FPrihlaseni = true;
    try {
        s.ADC_master->open();
    } catch (const std::exception& e) {
        reportFailedLogin(e.what());
        return false;
    }
    // A connect that ends without throwing but leaves master unconnected returns false and shows
    // no message.
    if (!s.ADC_master->connected()) {
        FPrihlaseni = false;
        return false;
    }
    return serverSupported();
}

void LoginDialog::logFailedLogin(const std::string& why) {
    db::Connection& master = *state_.ADC_master;
    log_.line("ConnectionString=" + maskConnectionString(master.connectionStringUsed()));
    if (master.errors().empty() && !why.empty()) log_.line(why);
    for (const auto& error : master.errors()) log_.line(error.description + "/" + std::to_string(error.nativeError));
}

void LoginDialog::reportFailedLogin(const std::string& why) {
    db::Connection& master = *state_.ADC_master;
    logFailedLogin(why);
    FPrihlaseni = false;
    // The last record with a nonzero number supplies both the number and the text of the fallback
    // message.
    long number = 0;
    std::string description;
    for (const auto& error : master.errors()) {
        if (error.nativeError != 0) {
            number = error.nativeError;
            description = error.description;
        }
    }
    if (loginFailureOf(master.errors()) == LoginFailure::certificate)
        ui_.showMessage(kCaption, loginFailureText(LoginFailure::certificate, state_.FServer));
    else if (number == 18456)
        ui_.showMessage(kCaption, "Špatné jméno nebo heslo");
    else if (number == 4060)
        ui_.showMessage(kCaption, "Nelze otevřít databázi \"" + initialCatalogOf(master.connectionString()) + "\"");
    else
        ui_.showMessage(kCaption, "Pokus připojit databázi byl neúspěšný\r\n" + description + "/" +
                                          std::to_string(number));
}

bool LoginDialog::serverSupported() {
    db::Connection& master = *state_.ADC_master;
    std::string version;
    try {
        version = master.property("DBMS Version");
    } catch (const std::exception&) {
        version.clear();
    }
    // "10.50.1600" reads as 10 and is refused, after which master is closed. "9.00.1399" stops at
    // the dot, reads as 9 and is refused. "15.00" passes. An empty or unreadable version is
    // accepted.
    if (version.size() > 2) {
        // The first two characters are the major version ("10.50.1600").
        int major = 0;
        bool digits = false;
        for (std::size_t i = 0; i < 2 && std::isdigit(static_cast<unsigned char>(version[i])); ++i) {
            major = major * 10 + (version[i] - '0');
            digits = true;
        }
        if (digits && major < 11) {
            ui_.showMessage(kCaption, "Server na který se chcete přihlásit není podporován IS ZEMO");
            FPrihlaseni = false;
            master.close();
            return false;
        }
    }
    return true;
}

void LoginDialog::prihlaseni() {
    Trace trace(log_, "TFrm_SRV_PASSWORD.prihlaseni");
    RunState& s = state_;
    // The server is taken from the run state, not from `fields`. If it is blank, no connect is
    // tried and the failure is noted as a missing server rather than a refused login.
    s.FInstal_user = fields.ntAuthentication ? 2 : 0;
    if (trimmed(s.FServer).empty()) {
        // Nothing to connect to: the configuration lacks the server, not the password.
        const std::string missing = "V souboru vurazavur.ini chybí název SQL serveru (klíč SERVER v sekci SQL)";
        s.noteFailure(ExitLoginRefused, missing);
        ui_.showMessage(kCaption, missing);
        return;
    }
    s.ADC_master->setConnectionString(credentials_.GetSQLMaster());
    FPrihlaseni = true;
    std::string why;
    try {
        s.ADC_master->open();
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!s.ADC_master->connected()) {
        FPrihlaseni = false;
        // The driver's own texts stay in the log as the detail of the sentence that follows.
        logFailedLogin(why);
        const std::string failed = loginFailureText(loginFailureOf(s.ADC_master->errors()), s.FServer);
        s.noteFailure(ExitLoginRefused, failed);
        ui_.showMessage(kCaption, failed);
        return;
    }
    // `serverSupported` has already shown its message; here the refusal is also noted with the
    // exit status.
    if (!serverSupported()) s.noteFailure(ExitLoginRefused, "Server na který se chcete přihlásit není podporován IS ZEMO");
}

bool LoginDialog::close() {
    Trace trace(log_, "TFrm_SRV_PASSWORD.FormClose");
    const std::string code = settings_.adminCode;
    // A match with the administrator code, ignoring ASCII case, only shows a message and does not
    // change the result.
    if (!code.empty() && upperAscii(fields.password) == upperAscii(code)) ui_.showMessage(kCaption,
        "Správné heslo správce");
    return FPrihlaseni;
}

}  // namespace vz
