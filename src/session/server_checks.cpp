#include "session/server_checks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <utility>

#include "db/connection.h"
#include "db/odbc_connection_string.h"
#include "platform/os.h"
#include "run/run_state.h"
#include "setup/sql_driver_setup.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

namespace {

// A whole decimal number (optional sign), as the version parts are read; 0 otherwise.
int wholeNumber(const std::string& text) {
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    return (first == last || ec != std::errc() || end != last) ? 0 : value;
}

// The cause start-up shows when no SQL Server driver is installed at all, with what to install.
const char kNoDriverText[] = "Na počítači není nainstalovaný žádný ovladač pro připojení k SQL serveru.";
#ifdef _WIN32
const char kDriverToInstall[] = "\r\nNainstalujte ODBC Driver 18 for SQL Server.";
#else
const char kDriverToInstall[] =
    "\r\nNainstalujte ovladač FreeTDS (balíček tdsodbc) nebo ODBC Driver 18 for SQL Server a zaregistrujte ho "
    "v odbcinst.ini.";
#endif

const char kDriverOffer[] =
    "Nainstalujte nový driver pro připojení k SQL servru. \r\n"
    "\r\n"
    "Instalace vyžaduje mít nainstalovanou aktualizaci KB2999226.\r\n"
    "V případě nepřítomnosti této aktualizace na Vašem počítači, se\r\n"
    "tato aktualizace automaticky stáhne a nainstaluje.\r\n"
    "(Po dokončení instalace doporučujeme uzavření ZOVER a restartování počítače)";

// Where the driver would come from is the configuration's to say.
const char kNoDownloadAddress[] =
    "Nový driver pro připojení k SQL serveru nelze stáhnout: v souboru vurazavur.ini není vyplněna adresa "
    "pro stažení (klíč ODBCURL v sekci SQL).";

// An unattended start with an older driver only: it goes on with that driver.
const char kNoCurrentDriver[] =
    "Na počítači není nainstalovaný ODBC Driver 17 ani 18 for SQL Server; připojení použije ovladač ";

// After an installation that did not bring the driver.
const char kStillMissing[] =
    "Instalace ovladače pro připojení k SQL serveru proběhla, ale ovladač se na počítači stále nenachází. "
    "Nainstalujte ODBC Driver 18 for SQL Server ručně.";

bool hasCurrentDriver(const std::vector<std::string>& drivers) {
    return std::any_of(drivers.begin(), drivers.end(), isCurrentSqlServerDriver);
}

}  // namespace

std::vector<std::string> currentSqlServerDrivers() {
#ifdef _WIN32
    return {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server"};
#else
    // Outside Windows the platform's own SQL Server driver is FreeTDS.
    return {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"};
#endif
}

bool isCurrentSqlServerDriver(const std::string& driver) {
    const auto current = currentSqlServerDrivers();
    return std::any_of(current.begin(), current.end(),
                       [&](const std::string& name) { return upperAscii(name) == upperAscii(driver); });
}

void ServerChecks::DriverCheck() {
    log_.line("Z: DriverCheck", LogPriority::trace);
    checkDriver();
    log_.line("K: DriverCheck", LogPriority::trace);
}

void ServerChecks::checkDriver() {
    const auto drivers = os_.installedDatabaseDrivers();
    // A configured driver is the one every connection uses: it must be there.
    const std::string configured = trimmed(settings_.odbcDriver);
    if (!configured.empty() && !db::chooseOdbcDriver(configured, drivers))
        throw DriverMissingError("Ovladač ODBC \"" + configured + "\" (klíč ODBCDRIVER v sekci SQL) není nainstalovaný.");
    if (hasCurrentDriver(drivers)) return;

    if (!state_.mode.is(RunMode::interactive)) {
        requireSomeDriver(configured, drivers);
        log_.line(std::string(kNoCurrentDriver) + *db::chooseOdbcDriver(configured, drivers));
        return;
    }
    if (isAllowedToInstalSQLDriver()) {
        if (trimmed(settings_.odbcUrl).empty()) {
            ui_.showMessage(kApplicationTitle, kNoDownloadAddress);
        } else {
            // Offered once the window is shown: the download has its window and its stop button.
            driverOfferPending_ = true;
            return;
        }
    }
    requireSomeDriver(configured, drivers);
}

void ServerChecks::requireSomeDriver(const std::string& configured, const std::vector<std::string>& drivers) {
    // An older SQL Server driver still connects (the connections choose it the same way); with
    // none at all every login would fail, so start-up says so now.
    if (!db::chooseOdbcDriver(configured, drivers)) throw DriverMissingError(std::string(kNoDriverText) + kDriverToInstall);
}

bool ServerChecks::claimDriverOffer() { return std::exchange(driverOfferPending_, false); }

void ServerChecks::offerDriverInstallation() {
    Trace trace(log_, "TFrm_srvMain.offerDriverInstallation");
    if (ui_.askYesNo(kApplicationTitle, kDriverOffer)) {
        driverSetup_->prepareOSForDriverInstallation();
        driverSetup_->instalSQLDriver();
        // The installation is judged by what it brought, not by its exit code.
        if (!hasCurrentDriver(os_.installedDatabaseDrivers())) ui_.showMessage(kApplicationTitle, kStillMissing);
    } else {
        state_.SQLProvider = "Provider=SQLOLEDB.1;";
    }
    requireSomeDriver(trimmed(settings_.odbcDriver), os_.installedDatabaseDrivers());
}

bool ServerChecks::isAllowedToInstalSQLDriver() {
    // The driver is offered only where a driver installation is plugged in and allows it.
    return driverSetup_ != nullptr && driverSetup_->isAllowedToInstalSQLDriver();
}

Outcome ServerChecks::CheckSQL2014ServicePack() {
    Trace trace(log_, "TFrm_srvMain.CheckSQL2014ServicePack");
    auto result = sql_._SQLOpen(*state_.ADC_master, "SELECT VERSION = SERVERPROPERTY ('productversion')");
    // Without the version (the failure has been reported) the server is not taken as supported.
    if (!result) return Outcome::stopped(Outcome::Cause::RunRefused, "Verzi SQL serveru nelze zjistit");
    std::string version;
    if (!result->eof()) version = result->field("VERSION").asString();
    Nuluj(result);

    std::vector<int> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        parts.push_back(wholeNumber(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    const int major = parts[0];
    const int build = parts.size() > 2 ? parts[2] : 0;

    if (major == 12 && build < 6024) {
        const std::string refusal = "Pro SQL2014 je zapotřebí nainstalovat Service Pack 3.";
        ui_.showMessage(std::string(kApplicationTitle) + " Service pack pro SQL2014", refusal);
        os_.openUrl(settings_.sql2014Sp3Url);
        return Outcome::stopped(Outcome::Cause::RunRefused, refusal);
    }
    if (major < 12) {
        const std::string refusal = "Tento typ SQL serveru již není podporován.\r\nMinimální konfigurace je SQL2014 SP3";
        ui_.showMessage(kApplicationTitle, refusal);
        return Outcome::stopped(Outcome::Cause::RunRefused, refusal);
    }
    return Outcome::done();
}

int VersionPart(const std::string& version, int k) {
    const int d1 = _NthPos(".", version, 1);
    const int d2 = _NthPos(".", version, 2);
    // Positions count from 1 and 0 means "not found", so a missing dot leaves an empty text.
    auto copy = [&](int from, int count) -> std::string {
        if (count <= 0 || from < 1 || from > static_cast<int>(version.size())) return {};
        return version.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
    };
    switch (k) {
        case 1: return wholeNumber(copy(1, d1 - 1));
        case 2: return wholeNumber(copy(d1 + 1, d2 - d1 - 1));
        case 3: return wholeNumber(copy(d2 + 1, static_cast<int>(version.size())));
        default: return 0;
    }
}

bool _CheckSQLVersion(Log& log, db::Connection& connection, const std::string& servicePackUrl) {
    const std::string v = connection.property("DBMS Version");
    log.rawLine("Verze MSSQL " + v);
    const int major = VersionPart(v, 1);
    const int minor = VersionPart(v, 2);
    const int build = VersionPart(v, 3);
    if (major <= 8) {
        log._ShowError("Chyba verze ", "Verze MSSQL je " + std::to_string(major) +
                                           " ma být 9 (MSSQL 2005) - nainstalujte např. MSDE2000 z našeho CD");
        return true;
    }
    if (major == 10 && minor == 0 && build < 4000) {
        log._ShowError("Chyba verze ", "Verze MSSQL je " + v +
                                           " má být minimálně 10.00.4000 (SP2) (MSSQL 2008) - stáhněte a nainstalujte verzi z " +
                                           servicePackUrl);
        return true;
    }
    return false;
}

}  // namespace vz
