#pragma once
#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "run/database_target.h"
#include "run/dbzemo.h"
#include "run/run_mode.h"
#include "run/run_report.h"

namespace vz {

// Exit status of the program in the unattended modes, for the schedulers that start it
// (documented in the README). The interactive mode always exits with 0.
enum ExitStatus : int {
    ExitRunEnded = 0,             // the run ended (or nothing failed) and the window closed
    ExitLoginRefused = 2,         // the silent login failed or the server was refused
    ExitLockRefused = 3,          // the run lock or the server check refused the run
    ExitBackupFailed = 4,         // the backup of a database failed
    ExitInstallDatabaseFailed = 5, // the install database could not be prepared
    ExitRunFailed = 6,            // an error stopped the run
    ExitDatabaseNotFound = 7,     // the configured database is not an application database of the server
    ExitNewDatabaseFailed = 8,    // /NOVADATABAZE: the database was not created
    ExitDataLoss = 9,             // /NAHLED found data that would be lost; or ZTRATADAT=STOP left a database alone
    ExitStartRefused = 10,        // nothing was attempted: a command line that names no mode, a configuration
                                  // that cannot work, no display, a log that cannot be written
    ExitStatementErrors = 11      // the run ended, but statements of it failed
};

// What the parts of one program run share: the run mode, the login and the server, the
// connections of the server and of the target, the configuration taken at start-up, the error
// flags and the exit status, the run report, the listing's records. Each field is written by
// one part and read by others; state that one part writes and reads is that part's own. Field
// names are the system's own. The composition root builds the one object.
struct RunState {
    // ---- run mode (first command-line parameter)
    CurrentRunMode mode;
    std::string newDatabaseName;     // "/NOVADATABAZE name": the database to create

    // ---- credentials and connection strings
    std::string FUser;
    std::string FJmeno;
    std::string FPassword;
    std::string FServer;
    int FInstal_user = 0;          // 2: Windows authentication; 0: SQL Server login
    std::string SQLProvider = "Provider=SQLOLEDB.1;";
    int FVerze = 0;                // major version of the connected server; 8 when unreadable

    // ---- the server's connections (the third, `ADC_data`, is the target's)
    std::unique_ptr<db::Connection> ADC_master;
    std::unique_ptr<db::Connection> ADC_INSTAL;

    // ---- configuration taken at start-up
    // The database of the unattended modes (`Rei_DATABAZE`), which the mail report names; the
    // takeover of a new instance and every database worked on since replace it.
    std::string configuredDatabase;
    std::string FNAZEVINSTAL;
    bool FObnovainstal = false;
    bool FBezVlakna = false;
    bool FBackupINI = true;
    bool FNeSluzbaini = false;
    std::string FTemp;             // executable's folder
    std::string FTemp2;            // work folder for unpacked backups
    std::vector<std::string> FStringVerze;

    // ---- progress and errors of a run
    DatabaseTarget target;
    bool FBylaChyba = false;
    std::string FBylaChybaText;

    // The database last worked on becomes the configured one: the next unattended plan, the
    // preview of "/NAHLED" and the mail report have always named the last database touched.
    void lastWorkedOnBecomesConfigured(const std::string& database) { configuredDatabase = database; }

    // ---- exit status of an unattended run and the log's text of why: the first failure is kept
    int exitCode = ExitRunEnded;
    std::string exitReason;
    void noteFailure(ExitStatus status, const std::string& reason = {}) {
        if (exitCode != ExitRunEnded) return;
        exitCode = status;
        exitReason = reason;
    }

    // ---- what the last reinstallation run did (`vurazavur-run.json`)
    RunReport runReport;

    // ---- lists
    DBZemoList FSeznamDBZemo;
};

}  // namespace vz
