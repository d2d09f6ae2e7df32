#pragma once
#include <stdexcept>
#include <string>

#include "run/outcome.h"
#include <vector>

namespace vz {

struct RunState;
class Ui;
class Os;
class SqlHelpers;
class Log;
struct Settings;
class SqlDriverSetup;
namespace db { class Connection; }

// No SQL Server driver at all is installed: start-up reports it and goes on.
class DriverMissingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The checks that keep the program away from environments it cannot serve: the SQL Server
// driver at start-up and the server's version before a reinstallation.
class ServerChecks {
public:
    ServerChecks(RunState& state, Log& log, const Settings& settings, Ui& ui, Os& os, SqlHelpers& sql)
        : state_(state), log_(log), settings_(settings), ui_(ui), os_(os), sql_(sql) {}
    ServerChecks(const ServerChecks&) = delete;
    ServerChecks& operator=(const ServerChecks&) = delete;

    // The driver installation offered when the current driver is missing (none: not offered).
    void setDriverSetup(SqlDriverSetup* setup) { driverSetup_ = setup; }

    // Start-up: looks for a current SQL Server driver; when it is missing and may be installed,
    // its installation is to be offered once the window is shown (`claimDriverOffer`). Throws
    // DriverMissingError when no SQL Server driver is installed at all and none is to be offered.
    void DriverCheck();
    // True once, when the driver check left an installation to offer.
    bool claimDriverOffer();
    // Asks the operator and installs the driver on "Ano"; says so when it is still missing
    // afterwards. Throws DriverMissingError when no SQL Server driver is installed at all then.
    void offerDriverInstallation();
    // Whether the driver installation may be offered on this system.
    bool isAllowedToInstalSQLDriver();
    // Done when the server on `ADC_master` is supported (2014 with Service Pack 3 or newer);
    // otherwise the operator has been told, and the run is refused with what he was told.
    Outcome CheckSQL2014ServicePack();

private:
    void checkDriver();
    void requireSomeDriver(const std::string& configured, const std::vector<std::string>& drivers);

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    Os& os_;
    SqlHelpers& sql_;
    SqlDriverSetup* driverSetup_ = nullptr;
    bool driverOfferPending_ = false;
};

// The current SQL Server drivers of this platform, best first.
std::vector<std::string> currentSqlServerDrivers();
// Whether a driver name is one of the current SQL Server drivers (whole name, any case).
bool isCurrentSqlServerDriver(const std::string& driver);

// True when the connected server's version is too old (the reason has then been reported
// through `_ShowError`, naming `servicePackUrl` for a 2008 without its Service Pack 2), false when
// it is acceptable.
bool _CheckSQLVersion(Log& log, db::Connection& connection, const std::string& servicePackUrl);
// Major (k = 1), minor (k = 2) or build (k = 3) number of a version text "major.minor.build";
// 0 where that part is not a whole number.
int VersionPart(const std::string& version, int k);

}  // namespace vz
