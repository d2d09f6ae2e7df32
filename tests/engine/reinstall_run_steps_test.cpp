/*
 * Runs a reinstallation with nothing around it, so its order of steps can be checked.
 * RecordingSteps stands in for both the administration part and the schema part, and logs every
 * call; per-database steps carry the target name that is current at call time. LoneRun wires a
 * ReinstallRun to an in-memory server, whose version stamps make the install database the newer
 * one, and to an observer of phases, positions and statuses. runThePlan drives the run the way the
 * workflow does: prepare it, switch snapshot isolation, then reinstall each planned database and
 * stop at the first stopped outcome.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/install_catalogue.h"
#include "engine/reinstall_run.h"
#include "engine/reinstall_steps.h"
#include "fakes/fake_server.h"
#include "fakes/recording_observer.h"
#include "fakes/scripted_ui.h"
#include "fakes/temp_dir.h"
#include "run/progress.h"
#include "run/progress_table.h"
#include "run/selection.h"
#include "run/run_state.h"
#include "run/ui_operator.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/ui_call_queue.h"

namespace vz {
namespace {

using test::rows;

// The steps that other parts do, kept in the order the run asks for them; a step of one
// database names the target it was asked for.
class RecordingSteps : public RunAdministration, public SchemaWork {
public:
    // Keeps a reference to the run state, not a copy, so onTarget reads whichever target the run
    // is on; the RunState must outlive this object.
    explicit RecordingSteps(const RunState& state) : state_(state) {}

    // Records one check per database, so a plan of DB3 and DB1 yields "users DB3" then "users
    // DB1".
    bool existPripojeniUzivatele(const std::string& database) override {
        did("users " + database);
        return false;   // nobody is connected
    }
    void ukoncitVsechnyUzivatele() override { did("end sessions"); }
    void logSessionsBackAfterEnd() override { did("sessions back"); }
    // Called once per run, not once per database; it never fails here.
    Outcome ObnovaDat() override {
        did("install database");
        return Outcome::done();
    }
    void enableReadCommittedSnapshot(const std::string& database) override { did("snapshot " + database); }
    bool serviceInstallsDuringRun(const std::vector<std::string>&) override {
        did("service asked");
        return false;
    }
    std::string connectionStringOf(const std::string& database) override {
        did("connect " + database);
        // Names the asked database as the catalogue, on the same data source as the install
        // connection.
        return "Provider=SQLOLEDB.1;Initial Catalog=" + database + ";Data Source=SRV";
    }
    void UpravaLevel() override { onTarget("level"); }
    Outcome BackupDatabaze() override {
        // Reports failure through a stopped outcome with cause BackupFailed instead of throwing,
        // so the run's handling of a reported failure is exercised apart from a thrown one.
        return onTarget("backup") ? Outcome::stopped(Outcome::Cause::BackupFailed, "Záloha databáze se nezdařila")
                                  : Outcome::done();
    }
    void serviceAfterReinstallation() override { onTarget("service"); }

    void forgetDroppedIndexes() override { did("indexes forgotten"); }
    Preview computeDataLoss() override {
        onTarget("data loss");
        return {};
    }
    void TvorbaVsechObjektu() override { onTarget("objects dropped"); }
    void VypniConstraints() override { onTarget("constraints off"); }
    // A failure here throws, and the exception's text becomes the stopped outcome's reason.
    void kontrolaTab() override {
        if (onTarget("tables")) throw std::runtime_error("Tabulku T1 nelze upravit");
    }
    void VzoroveTabulky() override { onTarget("template tables"); }
    void Nasazenivseho() override { onTarget("objects deployed"); }
    bool objectsMissing() override {
        onTarget("objects missing?");
        return objectsGone;
    }
    void createObjects() override { onTarget("objects created"); }
    // Throws while the run is restoring after a stop, to show that a failure during the restore
    // does not replace the original cause.
    void ZapniConstraints() override {
        if (onTarget("constraints on")) throw std::runtime_error("Constrainty nelze zapnout");
    }
    void switchCheckingOn() override { onTarget("checking on"); }

    // Every recorded call, in call order; tests compare it whole against the expected sequence.
    std::vector<std::string> steps;
    std::set<std::string> failing;   // steps that fail (throw, or answer that they failed)
    bool objectsGone = false;        // what `objectsMissing` answers

private:
    void did(const std::string& step) { steps.push_back(step); }
    // Appends the step with the current target, e.g. "tables DB3", and answers whether that step
    // is listed in failing.
    bool onTarget(const std::string& step) {
        steps.push_back(step + " " + state_.target.name);
        return failing.count(step) > 0;
    }

    const RunState& state_;
};

// A reinstallation run with nothing around it but its services, an in-memory server that holds
// the install database and the customers' databases, and recorders of its steps and of what it
// tells its observers.
struct LoneRun {
    // Wires the services before the run is used: the UI queue, the observer on progress, an opened
    // install connection on ZDATA_INSTALC, and a connection for the target.
    LoneRun() {
        ui.setQueue(&calls);
        progress.observe(observer);
        state.ADC_INSTAL = server.connect();
        state.ADC_INSTAL->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=ZDATA_INSTALC;Data Source=SRV");
        state.ADC_INSTAL->open();
        state.target.ADC_data = server.connect();
        // Install stamp 2024050100 against customer stamp 2024040100, so the install is newer and
        // no database is skipped.
        server.on([](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
            if (b.sql != catalogue::kVersionStampQuery) return std::nullopt;
            test::FakeServer::Response r;
            r.rows = rows({"DATUMCOMPILACE"}, {{b.database == "ZDATA_INSTALC" ? "2024050100" : "2024040100"}});
            return r;
        });
        // Answers 0 to the catalogue emptiness checks, i.e. both catalogue tables hold rows.
        server.onQuery("SELECT CASE WHEN EXISTS", rows({"x"}, {{0}}));
    }

    // Each database of the plan in turn, as the workflow runs them; the outcome of the last.
    Outcome runThePlan() {
        // A failed preparation is only recorded by EXPECT_TRUE; the loop still runs.
        EXPECT_TRUE(run.prepareRun().outcome.isDone());
        run.switchSnapshotIsolation();
        Outcome outcome;
        for (const auto& name : plan.databases) {
            // The run and RecordingSteps both read the target from the shared state, so it must be
            // set before each VlastniInstalace.
            state.target.name = name;
            outcome = run.VlastniInstalace();
            // The first stopped database ends the plan; later databases are never started.
            if (outcome.isStopped()) break;
        }
        return outcome;
    }

    // What the run itself asked the server, with the database it asked.
    std::vector<std::string> statements() const {
        std::vector<std::string> sent;
        for (const auto& b : server.batches()) sent.push_back(b.database + ": " + b.sql);
        return sent;
    }

    // Declaration order matters: later members take references to earlier ones (log uses dir,
    // steps uses state, run uses nearly all), and members are built top to bottom.
    test::TempDir dir;
    test::FakeServer server;
    UiCallQueue calls;
    test::ScriptedUi ui;
    Log log{dir / "vurazavur"};
    RunState state;
    UiOperator person{ui};
    SqlHelpers sql{log, ui};
    StatementRunner exec{log, calls};
    Selection selection{ui.views.run, ui.views.choice};
    Progress progress{state, log, ui, selection};
    test::RecordingObserver observer;
    RecordingSteps steps{state};
    // DB3 comes before DB1 so that the checks prove plan order rather than sorted order.
    RunPlan plan{{"DB3", "DB1"}};
    Settings settings;
    // steps is passed twice, once as the RunAdministration and once as the SchemaWork.
    ReinstallRun run{state, log, settings, ui, ui.views.run, person, sql, exec, progress, plan, steps, steps};
};

// The statements the run sends on its own for one database, before its steps and after them.
std::vector<std::string> ownStatements(const std::string& database) {
    const std::string install = "ZDATA_INSTALC: ";
    const std::string customer = database + ": ";
    // The order checked: both stamps, the customer's then the install's edition, the two emptiness
    // checks on the install database, and the customer stamp again after the steps.
    return {install + catalogue::kVersionStampQuery,
            customer + catalogue::kVersionStampQuery,
            customer + catalogue::kCustomerEditionQuery,
            install + catalogue::kInstallEditionQuery,
            install + "SELECT CASE WHEN EXISTS(SELECT 1 FROM REI_TABULKY) THEN 0 ELSE 1 END",
            install + "SELECT CASE WHEN EXISTS(SELECT 1 FROM REI_SLOUPCE) THEN 0 ELSE 1 END",
            customer + catalogue::kVersionStampQuery};
}

std::vector<test::RecordingObserver::PhaseEvent> phasesOfADatabase() {
    // Each database opens and closes the data-loss check, then opens and closes the constraints
    // switch-off.
    return {{true, {Phase::DataLossCheck, ""}},
            {false, {Phase::DataLossCheck, ""}},
            {true, {Phase::ConstraintsSwitchedOff, ""}},
            {false, {Phase::ConstraintsSwitchedOff, ""}}};
}

TEST(ReinstallRunAlone, APlanOfTwoDatabasesRunsEveryStepOnEachInThePlansOrder) {
    LoneRun r;
    EXPECT_TRUE(r.runThePlan().isDone());

    // Run-wide steps come first: users checked per database, the install database once, sessions
    // back, then snapshot per database, all before any per-database step.
    std::vector<std::string> expected{"users DB3", "users DB1", "install database", "sessions back", "snapshot DB3",
                                      "snapshot DB1"};
    for (const std::string name : {"DB3", "DB1"}) {
        const std::vector<std::string> steps{
            "indexes forgotten",        "connect " + name,          "data loss " + name,
            "level " + name,            "backup " + name,           "objects dropped " + name,
            "constraints off " + name,  "tables " + name,           "template tables " + name,
            "objects deployed " + name, "service " + name};
        expected.insert(expected.end(), steps.begin(), steps.end());
    }
    EXPECT_EQ(r.steps.steps, expected);

    std::vector<std::string> sent = ownStatements("DB3");
    for (const auto& statement : ownStatements("DB1")) sent.push_back(statement);
    EXPECT_EQ(r.statements(), sent);

    auto phases = phasesOfADatabase();
    for (const auto& event : phasesOfADatabase()) phases.push_back(event);
    EXPECT_EQ(r.observer.phases, phases);
    const int objectsDropped = progressPlace(ProgressStep::ObjectsDropped).first;
    const int constraintsOff = progressPlace(ProgressStep::ConstraintsSwitchedOff).first;
    // InstallDatabaseReady is reached once, then ObjectsDropped and ConstraintsSwitchedOff for
    // each database.
    EXPECT_EQ(r.observer.positions,
              (std::vector<int>{progressPlace(ProgressStep::InstallDatabaseReady).first, objectsDropped, constraintsOff,
                                objectsDropped, constraintsOff}));
    EXPECT_EQ(r.observer.statuses,
              (std::vector<std::string>{" Začátek instalace databáze DB3", " Vypnutí constrainst", " Kontrola tabulek",
                                        " Začátek instalace databáze DB1", " Vypnutí constrainst", " Kontrola tabulek"}));
    // The configured database ends as the plan's last one.
    EXPECT_EQ(r.state.configuredDatabase, "DB1");
    EXPECT_TRUE(r.ui.messages.empty());
}

// A phase that fails stops the run on that database: what the run dropped is put back (a
// failure there is only logged), and the operator reads the failure that stopped it.
TEST(ReinstallRunAlone, AFailedPhaseRestoresTheDatabaseAndStopsWithItsCause) {
    LoneRun r;
    // The table check throws, then the restore's constraints switch-on throws too; objectsGone
    // makes the restore recreate objects.
    r.steps.failing = {"tables", "constraints on"};
    r.steps.objectsGone = true;
    const Outcome outcome = r.runThePlan();

    ASSERT_TRUE(outcome.isStopped());
    // The reason is the first failure's text, not the restore's.
    EXPECT_EQ(outcome.reason, "Tabulku T1 nelze upravit");
    // DB3 stops after "tables": no template tables, deployment or service, then the restore steps,
    // and nothing for DB1.
    EXPECT_EQ(r.steps.steps,
              (std::vector<std::string>{"users DB3", "users DB1", "install database", "sessions back", "snapshot DB3",
                                      "snapshot DB1",
                                        "indexes forgotten", "connect DB3", "data loss DB3", "level DB3", "backup DB3",
                                        "objects dropped DB3", "constraints off DB3", "tables DB3",
                                        "objects missing? DB3", "objects created DB3", "constraints on DB3",
                                        "checking on DB3"}));
    auto phases = phasesOfADatabase();
    // Only a RestoreAfterStop phase is added; the constraints phases of DB3 stay as on success.
    phases.push_back({true, {Phase::RestoreAfterStop, ""}});
    phases.push_back({false, {Phase::RestoreAfterStop, ""}});
    EXPECT_EQ(r.observer.phases, phases);
    // The operator sees a single message, the stopping failure; the restore failure is not shown.
    ASSERT_EQ(r.ui.messages.size(), 1u);
    EXPECT_EQ(r.ui.messages[0].text, "Tabulku T1 nelze upravit");
}

}  // namespace
}  // namespace vz
