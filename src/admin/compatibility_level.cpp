#include "admin/compatibility_level.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "run/run_state.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/ui_port.h"

namespace vz {

namespace {

// What a reinstallation needs at least; databases below it are raised to exactly this level.
constexpr int kReinstallationLevel = 140;
// The level of the manual button, offered for databases at 90, 100 or 110.
constexpr int kManualLevel = 120;

}  // namespace

int CompatibilityLevel::VratLevel(const std::string& name) {
    Trace trace(log_, "TFrm_srvMain.VratLevel");
    auto result = sql_._SQLOpen(*state_.ADC_master,
                                    "select compatibility_level,* from sys.databases  where name=" + quoteLiteral(name));
    // No row: the server has no such database; a failed query (reported) reads the same.
    int level = -1;
    if (result && !result->eof()) level = static_cast<int>(result->field(0).asInt());
    Nuluj(result);
    return level;
}

// A server accepts levels up to ten times its major version: 12 (2014) 120, 13 (2016) 130,
// 14 (2017) 140, 15 (2019) 150, 16 (2022) 160; a higher one is refused with 15048
// (learn.microsoft.com: ALTER DATABASE (Transact-SQL) compatibility level, the table of
// supported values per product).
// A version that could not be read (none yet, or 8, which stands for an unreadable one) sets no
// bound: the server itself refuses what it cannot do.
int CompatibilityLevel::highestLevelOf(int serverMajorVersion) {
    return serverMajorVersion >= 9 ? serverMajorVersion * 10 : std::numeric_limits<int>::max();
}

int CompatibilityLevel::levelForReinstallation(int current, int serverMajorVersion) {
    const int wanted = std::min(kReinstallationLevel, highestLevelOf(serverMajorVersion));
    return current < wanted ? wanted : current;
}

void CompatibilityLevel::UpravaLevel() {
    Trace trace(log_, "TFrm_srvMain.UpravaLevel");
    const std::string& name = state_.target.name;
    const int current = VratLevel(name);
    const int raised = levelForReinstallation(current, state_.FVerze);
    if (raised < kReinstallationLevel && current < kReinstallationLevel)
        log_.line("Server verze " + std::to_string(state_.FVerze) + " dovoluje nejvýše level " +
                  std::to_string(highestLevelOf(state_.FVerze)) + ", databáze " + name + " zůstane pod levelem " +
                  std::to_string(kReinstallationLevel));
    if (raised != current) setLevel(name, raised);
}

void CompatibilityLevel::enableReadCommittedSnapshot(const std::string& databaseName) {
    Trace trace(log_, "TFrm_srvMain.enableReadCommittedSnapshot");
    std::string on = sql_._SQLText(*state_.ADC_master,
                                       "SELECT is_read_committed_snapshot_on FROM sys.databases WHERE name = " +
                                           quoteLiteral(databaseName));
    std::transform(on.begin(), on.end(), on.begin(), [](unsigned char c) { return std::toupper(c); });
    if (on != "FALSE") return;
    // WITH ROLLBACK IMMEDIATE: the other sessions' open transactions are rolled back at once
    // instead of the switch waiting for them.
    exec_._updateSqlWorkI(*state_.ADC_master, "ALTER DATABASE " + quoteIdentifier(databaseName) +
                                                          " SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE");
}

bool CompatibilityLevel::raiseShownDatabaseLevel(const std::string& name) {
    Trace trace(log_, "TFrm_srvMain.B_ZmenaLevelClick");
    if (name.empty()) return false;
    enableReadCommittedSnapshot(name);
    setLevel(name, std::min(kManualLevel, highestLevelOf(state_.FVerze)));
    return true;
}

void CompatibilityLevel::setLevel(const std::string& name, int level) {
    // sp_dbcmptlevel is deprecated; ALTER DATABASE is the documented way to set the level.
    exec_._updateSqlWorkI(*state_.ADC_master, "ALTER DATABASE " + quoteIdentifier(name) +
                                                  " SET COMPATIBILITY_LEVEL = " + std::to_string(level));
}

}  // namespace vz
