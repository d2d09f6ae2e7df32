#include "app/reinstall_workflow.h"

#include <exception>
#include <string>
#include <vector>

#include "admin/connected_users.h"
#include "admin/run_lock.h"
#include "app/pages.h"
#include "app/run_end.h"
#include "app/run_planning.h"
#include "run/selection.h"
#include "app/startup.h"
#include "engine/reinstall_run.h"
#include "reporting/mail_report.h"
#include "run/install_database_name.h"
#include "support/page_stack.h"
#include "run/progress.h"
#include "support/run_page.h"
#include "support/side_panel.h"
#include "support/start_page.h"
#include "run/run_state.h"
#include "run/run_stop.h"
#include "session/credentials.h"
#include "session/server_checks.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

void ReinstallWorkflow::endUnattendedRun() {
    if (run_.unattended()) ui_.closeMainWindow();
}

void ReinstallWorkflow::writeRunReport() {
    if (state_.runReport.started()) vz::writeRunReport(state_, log_);
}

void ReinstallWorkflow::refuseRun(ExitStatus status, const std::string& reason) {
    state_.noteFailure(status, reason);
    writeRunReport();
    endUnattendedRun();
}

void ReinstallWorkflow::stopRun() {
    writeRunReport();
    ui_.showMessage(kApplicationTitle, "Instalace přerušena");
    // Nobody reads the log window of a run that closes by itself; it would only hold the run.
    if (!run_.unattended()) pages_.showLog();
    panel_.showComputerFacts(true);
    runPage_.allowRun(true);
    runPage_.allowBack(true);
    ui_.setCursor(Ui::Cursor::Default);
    pages_.backToChoicePage();
    // Nobody continues an unattended run; the exit status tells what went wrong.
    endUnattendedRun();
}

void ReinstallWorkflow::continueToRun() {
    pages_.enterRunPage();
    reinstallDatabases();
    pages_.closeRunButton();
}

void ReinstallWorkflow::reinstallDatabases() {
    Trace trace(log_, "TFrm_srvMain.B_reinstalaceClick");
    if (run_.JeInstalaceSluzby() &&
        !ui_.askYesNo("Upozornění",
                          "Bude se instalovat služba pro ZEMO, která může na konci instalace vyžadovat zvýšená "
                          "oprávnění pro instalaci, která je nutno potvrdit." +
                              std::string("\r\n") + " Lze pokračovat v instalaci ?")) {
        ui_.showMessage(kApplicationTitle, "Instalace přerušena");
        return;
    }
    panel_.showComputerFacts(false);
    runPage_.allowRun(false);
    runPage_.allowBack(false);
    // Only now: the operator has seen the connected users, or the unattended run ended them.
    try {
        run_.switchSnapshotIsolation();
    } catch (const std::exception& e) {
        const Outcome outcome = RunStop(log_, ui_, person_)(e);
        log_.line("Reinstalace zastavena: " + outcome.reason);
        state_.noteFailure(outcome.exitStatus(), outcome.reason);
        stopRun();
        return;
    }

    const std::vector<std::string> databases = plan_.databases;
    for (const auto& name : databases) {
        state_.target.name = name;
        runPage_.showDatabase(name);
        state_.runReport.beginDatabase(name);
        // Each database's run shows on the run page, whatever the previous one left.
        shownPage_.show(Page::run);
        Outcome outcome;
        try {
            outcome = run_.VlastniInstalace();
        } catch (const std::exception& e) {
            // An error that escapes a phase ends the run; the operator sees its text.
            outcome = RunStop(log_, ui_, person_)(e);
        }
        state_.runReport.endDatabase(outcome.isDone() ? "done" : outcome.isSkipped() ? "skipped" : "stopped",
                                         outcome.reason);
        if (outcome.isStopped()) {
            log_.line("Reinstalace databáze " + name + " zastavena: " + outcome.reason);
            state_.noteFailure(outcome.exitStatus(), outcome.reason);
            stopRun();
            return;
        }
        if (outcome.isSkipped()) {
            log_.line("Databáze " + name + " přeskočena: " + outcome.reason);
            if (outcome.cause != Outcome::Cause::None) state_.noteFailure(outcome.exitStatus(), outcome.reason);
        }
    }

    runPage_.allowRun(true);
    runPage_.allowBack(true);
    log_.line("Konec instalace");
    for (int i = 0; i < 8; ++i) log_.line("");
    mail_.OdesliMail(kitVersion_());
    // A run whose statements failed did not succeed, though it went to its end.
    const long long failed = state_.runReport.failedStatements();
    const std::string failures = failedStatementsText(failed);
    if (failed > 0) state_.noteFailure(ExitStatementErrors, failures);
    writeRunReport();
    if (failed > 0) log_.line(failures);

    if (run_.unattended()) {
        ui_.closeMainWindow();
        return;
    }
    runPage_.offerLog();
    if (state_.FBylaChyba) pages_.showLog();
    ui_.showMessage(kApplicationTitle,
                    failed > 0 ? "Konec reinstalace\r\n" + failures + "; podrobnosti jsou v logu." : "Konec reinstalace");
}

void ReinstallWorkflow::installDatabaseStopped(const Outcome& outcome) {
    if (!outcome.reason.empty()) log_.line("Reinstalační databáze nepřipravena: " + outcome.reason);
    ui_.setCursor(Ui::Cursor::Default);
    if (outcome.cause == Outcome::Cause::InstallDatabaseUnreachable) {
        ui_.closeMainWindow();
    } else if (!run_.unattended()) {
        // The operator reads why in the log and starts again from the start page, which
        // releases the lock and offers the listing again.
        if (outcome.cause == Outcome::Cause::InstallBackupMissing) pages_.showLog();
        shownPage_.show(Page::start);
        pages_.releaseRunLock();
        startPage_.offerListing(true);
    }
    refuseRun(outcome.exitStatus(), outcome.reason);
}

Outcome ReinstallWorkflow::connectInstallDatabase() {
    RunState& s = state_;
    const std::string failed = std::string("Chyba při připojení databáze ") + catalogue::kInstallDatabase;
    try {
        credentials_.connectInstallDatabase(catalogue::kInstallDatabase);
    } catch (const std::exception& e) {
        log_.line(failed + ": " + e.what());
    }
    if (!s.ADC_INSTAL->connected()) {
        ui_.showMessage(kApplicationTitle, failed, Ui::MessageKind::error);
        return Outcome::stopped(Outcome::Cause::InstallDatabaseFailed, failed);
    }
    s.FObnovainstal = true;
    return Outcome::done();
}

void ReinstallWorkflow::prepareRun() {
    RunState& s = state_;
    // The service's mode uses the install database as it is on the server, like the start page
    // of "/ZEMOSTART" does; nothing else connects it in this mode.
    if (s.mode.is(RunMode::sluzbaStart)) {
        const Outcome connected = connectInstallDatabase();
        if (!connected.isDone()) {
            installDatabaseStopped(connected);
            return;
        }
    }
    planRun();
    const ReinstallRun::Preparation prepared = run_.prepareRun();
    if (!prepared.outcome.isDone()) {
        installDatabaseStopped(prepared.outcome);
        return;
    }
    if (run_.unattended() && plan_.databases.empty()) {
        // The run still ends as usual; the scheduler learns from the status and the log.
        const std::string missing =
            "Databáze " + s.configuredDatabase + " nebyla na serveru nalezena mezi databázemi ZEMO";
        log_.line(missing);
        s.noteFailure(ExitDatabaseNotFound, missing);
    }
    runPage_.allowRun(true);
    if (prepared.usersConnected) {
        shownPage_.show(Page::users);
        users_.prepareUsersPage();
        return;
    }
    shownPage_.show(Page::run);
    reinstallDatabases();
    runPage_.allowRun(false);
}

void ReinstallWorkflow::planRun() {
    if (state_.mode.is(RunMode::zemoStart)) return;
    plan_ = run_.interactive() ? RunPlan{selection_.markedDatabases()}
                               : plannedByConfiguration(selection_.listedDatabases(), state_.configuredDatabase);
    runPage_.showPlannedDatabases(plan_.databases);
}

void ReinstallWorkflow::startReinstallation() {
    Trace trace(log_, "TFrm_srvMain.B_UpravaClick");
    RunState& s = state_;
    progress_.followErrorChoice();
    s.runReport.start(s.mode.reportName(), s.FServer);
    if (s.mode.startedByApplication()) {
        if (const Outcome locked = runLock_.KontrolaInstalace(); !locked.isDone()) {
            ui_.setCursor(Ui::Cursor::Default);
            refuseRun(locked.exitStatus(), locked.reason);
            return;
        }
    }
    ui_.setCursor(Ui::Cursor::Default);
    if (const Outcome supported = checks_.CheckSQL2014ServicePack(); !supported.isDone()) {
        refuseRun(supported.exitStatus(), supported.reason);
        return;
    }
    if (!run_.unattended() &&
        !ui_.askYesNo("Upozornění", "Opravdu spustit reinstalaci na verzi " + kitVersion_() + " ?"))
        return;

    shownPage_.show(Page::run);
    runPage_.allowRun(false);
    ui_.processEvents();
    progress_.status(" Příprava reinstalační databáze ");
    progress_.reached(ProgressStep::Preparation);

    if (run_.interactive() && selection_.markedDatabases().empty()) {
        // The listing switched errors to the log alone; this one the operator must see to choose.
        ui_.showMessage("Chyba", "Není vybraná žádná databáze ", Ui::MessageKind::warning);
        pages_.backToChoicePage();
        return;
    }

    try {
        prepareRun();
    } catch (const std::exception& e) {
        // An error that escapes the preparation leaves the pages usable.
        const Outcome stopped = RunStop(log_, ui_, person_)(e);
        runPage_.allowRun(true);
        runPage_.allowBack(true);
        panel_.showComputerFacts(true);
        shownPage_.show(Page::choice);
        refuseRun(stopped.exitStatus(), stopped.reason);
    }
}

}  // namespace vz
