#pragma once
#include <string>
#include <vector>

#include "engine/preview.h"
#include "run/outcome.h"

namespace vz {

// What a reinstallation run asks of the administration around its databases: the connected
// users, the install database, the connection, the isolation and level, the backup and the
// service. The composition root answers it with the program's parts (`app/reinstall_parts.*`).
class RunAdministration {
public:
    virtual ~RunAdministration() = default;

    // ---- before the databases
    virtual bool existPripojeniUzivatele(const std::string& database) = 0;
    virtual void ukoncitVsechnyUzivatele() = 0;
    // Sessions found again in the run's databases after sessions were ended go to the log.
    virtual void logSessionsBackAfterEnd() = 0;
    // The install database is ready: done, or why the run cannot start.
    virtual Outcome ObnovaDat() = 0;
    virtual void enableReadCommittedSnapshot(const std::string& database) = 0;
    virtual bool serviceInstallsDuringRun(const std::vector<std::string>& databases) = 0;

    // ---- each database (the target)
    virtual std::string connectionStringOf(const std::string& database) = 0;
    virtual void UpravaLevel() = 0;
    // False: the backup failed and the run stops.
    virtual Outcome BackupDatabaze() = 0;
    // The database is reinstalled: its service, where one is installed during the run.
    virtual void serviceAfterReinstallation() = 0;
};

// The schema work of a reinstallation on the target, in the order the run calls it, and what
// puts the database back together when a phase fails. The composition root answers it with
// the engine's parts (`app/reinstall_parts.*`).
class SchemaWork {
public:
    virtual ~SchemaWork() = default;

    // A database's reinstallation starts: no index of it has been dropped yet.
    virtual void forgetDroppedIndexes() = 0;
    // What the reinstallation would lose, before anything changes.
    virtual Preview computeDataLoss() = 0;
    virtual void TvorbaVsechObjektu() = 0;
    virtual void VypniConstraints() = 0;
    virtual void kontrolaTab() = 0;
    // The template tables, with their scripts afterwards.
    virtual void VzoroveTabulky() = 0;
    virtual void Nasazenivseho() = 0;

    // ---- after a failed phase
    virtual bool objectsMissing() = 0;
    virtual void createObjects() = 0;
    virtual void ZapniConstraints() = 0;
    virtual void switchCheckingOn() = 0;
};

}  // namespace vz
