#pragma once
#include <string>

#include "run/run_state.h"

namespace vz {

// What became of one step of a run. The steps decide nothing about pages: the workflow at the
// top maps an outcome to the pages, the messages and the exit status.
struct Outcome {
    enum class Kind { Done, Skipped, Stopped };
    // Why a step stopped, so that the workflow can choose what the operator sees next.
    enum class Cause {
        None,
        Error,                       // an error escaped the step; its text is the reason
        BackupFailed,                // the backup before the reinstallation failed
        InstallDatabaseFailed,       // the install database could not be prepared
        InstallBackupMissing,        // the install kit's backup could not be read
        InstallDatabaseUnreachable,  // the restored install database could not be connected
        CatalogueEmpty,              // the install catalogue has no tables or no columns
        DataLoss,                    // the database would lose data and the guard left it alone
        ConnectionLost,              // the connection to the server was lost; the reason names the statement
        RunRefused,                  // the run lock or the server's version refused the run
    };

    Kind kind = Kind::Done;
    Cause cause = Cause::None;
    std::string reason;  // why a step was skipped or stopped, in the operator's words

    static Outcome done() { return {}; }
    static Outcome skipped(std::string why) { return {Kind::Skipped, Cause::None, std::move(why)}; }
    static Outcome stopped(Cause cause, std::string why = {}) { return {Kind::Stopped, cause, std::move(why)}; }
    // Skipped for a cause the exit status reports (the run goes on with the next database).
    static Outcome skipped(Cause cause, std::string why) { return {Kind::Skipped, cause, std::move(why)}; }

    bool isDone() const { return kind == Kind::Done; }
    bool isSkipped() const { return kind == Kind::Skipped; }
    bool isStopped() const { return kind == Kind::Stopped; }

    // The exit status a stop means for an unattended run.
    ExitStatus exitStatus() const {
        switch (cause) {
            case Cause::BackupFailed: return ExitBackupFailed;
            case Cause::InstallDatabaseFailed:
            case Cause::InstallBackupMissing:
            case Cause::InstallDatabaseUnreachable:
            case Cause::CatalogueEmpty: return ExitInstallDatabaseFailed;
            case Cause::Error:
            case Cause::ConnectionLost: return ExitRunFailed;
            case Cause::DataLoss: return ExitDataLoss;
            case Cause::RunRefused: return ExitLockRefused;
            case Cause::None: break;
        }
        return ExitRunEnded;
    }
};

}  // namespace vz
