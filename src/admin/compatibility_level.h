#pragma once
#include <functional>
#include <string>

namespace vz {

struct RunState;
class Log;
class Ui;
class SqlHelpers;
class StatementRunner;

// Compatibility level and read-committed snapshot isolation of customer databases, all on
// `ADC_master`. Database names come from the server: literals and identifiers are quoted.
class CompatibilityLevel {
public:
    CompatibilityLevel(RunState& state, Log& log, Ui& ui, SqlHelpers& sql, StatementRunner& exec)
        : state_(state), log_(log), ui_(ui), sql_(sql), exec_(exec) {}
    CompatibilityLevel(const CompatibilityLevel&) = delete;
    CompatibilityLevel& operator=(const CompatibilityLevel&) = delete;

    // The database's compatibility level; -1 when the server has no such database.
    int VratLevel(const std::string& name);
    // Raises the level of the database under reinstallation (the target) to 140, or to the
    // highest level the server knows when that is lower.
    void UpravaLevel();
    // The highest compatibility level a server of this major version accepts; no bound when the
    // version is not known.
    static int highestLevelOf(int serverMajorVersion);
    // The level a database of `current` has after the raise of a reinstallation on a server of
    // this major version.
    static int levelForReinstallation(int current, int serverMajorVersion);
    // Switches read-committed snapshot isolation on when it is off.
    void enableReadCommittedSnapshot(const std::string& databaseName);
    // `B_ZmenaLevel` ("Změna na 120"): raises `name`, the database the panel shows, to 120 (or
    // to the server's highest level when that is lower); true when a database was raised, whose
    // panel the caller then shows anew; nothing when the panel shows none.
    bool raiseShownDatabaseLevel(const std::string& name);

private:
    void setLevel(const std::string& name, int level);

    RunState& state_;
    Log& log_;
    Ui& ui_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
};

}  // namespace vz
