#pragma once
#include <string>

#include "run/outcome.h"
#include "run/run_plan.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class RunPage;
class Operator;
class SqlHelpers;
class StatementRunner;
class Progress;
class RunAdministration;
class SchemaWork;

// The reinstallation's work on the databases of its plan: the install database, the connected
// users, and each database in turn through the phases of the engine. Every step answers an
// outcome; the workflow above plans the run and decides what the operator sees.
class ReinstallRun {
public:
    // The run is prepared: whether users of the chosen databases are still connected.
    struct Preparation {
        Outcome outcome;
        bool usersConnected = false;
    };

    // Works on the databases of `plan`; reads the target (its name and `ADC_data`) and the
    // install database's connection from `state`; `administration` and `schema` do the steps
    // that belong to other parts.
    ReinstallRun(RunState& state, Log& log, const Settings& settings, Ui& ui, RunPage& page, Operator& person,
                 SqlHelpers& sql, StatementRunner& exec,
                 Progress& progress, const RunPlan& plan, RunAdministration& administration, SchemaWork& schema)
        : state_(state), log_(log), settings_(settings), ui_(ui), page_(page), person_(person), sql_(sql), exec_(exec),
          progress_(progress),
          plan_(plan), administration_(administration), schema_(schema) {}
    ReinstallRun(const ReinstallRun&) = delete;
    ReinstallRun& operator=(const ReinstallRun&) = delete;

    // The connected users of the planned databases, the install database; in the unattended
    // modes the users' sessions are ended.
    Preparation prepareRun();
    // Read-committed snapshot isolation for every planned database. Its switch rolls back the
    // work of every other session, so it comes after the connected users were dealt with.
    void switchSnapshotIsolation();
    // Whether some planned database gets the application's service installed during the run.
    bool JeInstalaceSluzby();
    // Reinstalls the target: done, skipped (newer version, edition refused) or stopped
    // (the whole run must stop).
    Outcome VlastniInstalace();
    // Version stamps of the customer database and of the install database.
    std::string VerzeOld();
    std::string verzenew();
    // Compares the editions and asks when they differ; false: skip this database.
    bool versionConfirmation();

    bool unattended() const;   // the mode's `runsWithoutOperator`: nobody answers, the window closes
    bool interactive() const;  // the mode's `operatorChoosesDatabases`

private:
    // Before the database's first change: what the run would lose goes to the log, and with
    // `ZTRATADAT` = "STOP" a database that would lose rows or values is left alone.
    Outcome guardDataLoss();
    // A phase failed after the objects were dropped: they are created again and the constraints
    // switched back on before the run stops.
    void restoreAfterStop(bool constraintsSwitchedOff);

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    RunPage& page_;
    Operator& person_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    Progress& progress_;
    const RunPlan& plan_;
    RunAdministration& administration_;
    SchemaWork& schema_;
};

}  // namespace vz
