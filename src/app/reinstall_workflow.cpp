#include "app/reinstall_workflow.h"

#include <exception>
#include <string>
#include <vector>

#include "admin/connected_users.h"
#include "admin/run_lock.h"
#include "app/pages.h"
#include "app/run_planning.h"
#include "app/startup.h"
#include "engine/reinstall_run.h"
#include "reporting/mail_report.h"
#include "run/context.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "run/run_stop.h"
#include "session/credentials.h"
#include "session/server_checks.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

void ReinstallWorkflow::endUnattendedRun() {
    if (run_.unattended()) ctx_.ui.closeMainWindow();
}

void ReinstallWorkflow::writeRunReport() {
    if (!ctx_.state.runReport.started()) return;
    try {
        ctx_.state.runReport.write(ctx_.log.mainLogPath().parent_path(), programExitStatus(ctx_.state));
    } catch (const std::exception& e) {
        ctx_.log.line("Soubor vurazavur-run.json nelze zapsat: " + std::string(e.what()));
    }
}

void ReinstallWorkflow::refuseRun(ExitStatus status) {
    ctx_.state.noteFailure(status);
    writeRunReport();
    endUnattendedRun();
}

void ReinstallWorkflow::stopRun() {
    writeRunReport();
    ctx_.ui.showMessage(kApplicationTitle, "Instalace přerušena");
    // Nobody reads the log window of a run that closes by itself; it would only hold the run.
    if (!run_.unattended()) pages_.showLog();
    ctx_.ui.setVisible("Panel_OS", true);
    ctx_.ui.setEnabled("B_reinstalace", true);
    ctx_.ui.setEnabled("B_zpet", true);
    ctx_.ui.setCursor(Ui::Cursor::Default);
    pages_.backToChoicePage();
    // Nobody continues an unattended run; the exit status tells what went wrong.
    endUnattendedRun();
}

void ReinstallWorkflow::reinstallDatabases() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_reinstalaceClick");
    if (run_.JeInstalaceSluzby() &&
        !ctx_.ui.askYesNo("Upozornění",
                          "Bude se instalovat služba pro ZEMO, která může na konci instalace vyžadovat zvýšená "
                          "oprávnění pro instalaci, která je nutno potvrdit." +
                              std::string("\r\n") + " Lze pokračovat v instalaci ?")) {
        ctx_.ui.showMessage(kApplicationTitle, "Instalace přerušena");
        return;
    }
    ctx_.ui.setVisible("Panel_OS", false);
    ctx_.ui.setEnabled("B_reinstalace", false);
    ctx_.ui.setEnabled("B_zpet", false);
    // Only now: the operator has seen the connected users, or the unattended run ended them.
    run_.switchSnapshotIsolation();

    const std::vector<std::string> databases = plan_.databases;
    for (const auto& name : databases) {
        ctx_.state.target.name = name;
        ctx_.ui.setText("L_Databaze", name);
        ctx_.state.runReport.beginDatabase(name);
        // Each database's run shows on the run page, whatever the previous one left.
        ctx_.ui.showPage("Tab_Krok1");
        Outcome outcome;
        try {
            outcome = run_.VlastniInstalace();
        } catch (const std::exception& e) {
            // An error that escapes a phase ends the run; the operator sees its text.
            outcome = RunStop(ctx_.log, ctx_.ui, ctx_.person)(e);
        }
        ctx_.state.runReport.endDatabase(outcome.isDone() ? "done" : outcome.isSkipped() ? "skipped" : "stopped",
                                         outcome.reason);
        if (outcome.isStopped()) {
            ctx_.log.line("Reinstalace databáze " + name + " zastavena: " + outcome.reason);
            ctx_.state.noteFailure(outcome.exitStatus());
            stopRun();
            return;
        }
        if (outcome.isSkipped()) {
            ctx_.log.line("Databáze " + name + " přeskočena: " + outcome.reason);
            if (outcome.cause != Outcome::Cause::None) ctx_.state.noteFailure(outcome.exitStatus());
        }
    }

    ctx_.ui.setEnabled("B_reinstalace", true);
    ctx_.ui.setEnabled("B_zpet", true);
    ctx_.log.line("Konec instalace");
    for (int i = 0; i < 8; ++i) ctx_.log.line("");
    mail_.OdesliMail();
    writeRunReport();

    if (run_.unattended()) {
        ctx_.ui.closeMainWindow();
        return;
    }
    ctx_.ui.setVisible("LL_Log", true);
    if (ctx_.state.FBylaChyba) pages_.showLog();
    ctx_.ui.showMessage(kApplicationTitle, "Konec reinstalace");
}

void ReinstallWorkflow::installDatabaseStopped(const Outcome& outcome) {
    if (!outcome.reason.empty()) ctx_.log.line("Reinstalační databáze nepřipravena: " + outcome.reason);
    ctx_.ui.setCursor(Ui::Cursor::Default);
    if (outcome.cause == Outcome::Cause::InstallDatabaseUnreachable) {
        ctx_.ui.closeMainWindow();
    } else if (!run_.unattended()) {
        // The operator reads why in the log and starts again from the start page, which
        // releases the lock and offers the listing again.
        if (outcome.cause == Outcome::Cause::InstallBackupMissing) pages_.showLog();
        ctx_.ui.showPage("Tab_Uvod");
        pages_.releaseRunLock();
        ctx_.ui.setVisible("B_Instal", true);
    }
    refuseRun(outcome.exitStatus());
}

Outcome ReinstallWorkflow::connectInstallDatabase() {
    RunState& s = ctx_.state;
    s.ADC_INSTAL->close();
    s.FNAZEVINSTAL = "ZDATA_INSTALC";
    credentials_.SETSQLInstal(credentials_.Sestavuj(s.FNAZEVINSTAL));
    const std::string failed = "Chyba při připojení databáze " + s.FNAZEVINSTAL;
    try {
        s.ADC_INSTAL->open();
    } catch (const std::exception& e) {
        ctx_.log.line(failed + ": " + e.what());
    }
    if (!s.ADC_INSTAL->connected()) {
        ctx_.ui.showMessage(kApplicationTitle, failed);
        return Outcome::stopped(Outcome::Cause::InstallDatabaseFailed, failed);
    }
    s.FObnovainstal = true;
    return Outcome::done();
}

void ReinstallWorkflow::prepareRun() {
    RunState& s = ctx_.state;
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
        ctx_.log.line("Databáze " + s.configuredDatabase + " nebyla na serveru nalezena mezi databázemi ZEMO");
        s.noteFailure(ExitDatabaseNotFound);
    }
    ctx_.ui.setEnabled("B_reinstalace", true);
    if (prepared.usersConnected) {
        ctx_.ui.showPage("Tab_Uzivatele");
        users_.prepareUsersPage();
        return;
    }
    ctx_.ui.showPage("Tab_Krok1");
    reinstallDatabases();
    ctx_.ui.setEnabled("B_reinstalace", false);
}

void ReinstallWorkflow::planRun() {
    if (ctx_.state.mode.is(RunMode::zemoStart)) return;
    const auto listed = ctx_.ui.items("dxListBox");
    plan_ = run_.interactive() ? plannedBySelection(listed, ctx_.ui.selectedIndexes("dxListBox"))
                               : plannedByConfiguration(listed, ctx_.state.configuredDatabase);
    ctx_.ui.setItems("dx_seznam", plan_.databases);
}

void ReinstallWorkflow::startReinstallation() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_UpravaClick");
    RunState& s = ctx_.state;
    s.runReport.start(s.mode.reportName(), s.FServer);
    if (s.mode.startedByApplication() && runLock_.KontrolaInstalace()) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        refuseRun(ExitLockRefused);
        return;
    }
    ctx_.ui.setCursor(Ui::Cursor::Default);
    if (!checks_.CheckSQL2014ServicePack()) {
        refuseRun(ExitLockRefused);
        return;
    }
    if (!run_.unattended() &&
        !ctx_.ui.askYesNo("Upozornění", "Opravdu spustit reinstalaci na verzi " + kitVersion_() + " ?"))
        return;

    ctx_.ui.showPage("Tab_Krok1");
    ctx_.ui.setEnabled("B_reinstalace", false);
    ctx_.ui.processEvents();
    ctx_.progress.status(" Příprava reinstalační databáze ");
    ctx_.progress.reached(ProgressStep::Preparation);

    if (run_.interactive() && ctx_.ui.selectedIndexes("dxListBox").empty()) {
        // The listing switched errors to the log alone; this one the operator must see to choose.
        ctx_.log.line("Chyba Není vybraná žádná databáze ");
        ctx_.ui.showMessage("Chyba", "Není vybraná žádná databáze ");
        pages_.backToChoicePage();
        return;
    }

    try {
        prepareRun();
    } catch (const std::exception& e) {
        // An error that escapes the preparation leaves the pages usable.
        const Outcome stopped = RunStop(ctx_.log, ctx_.ui, ctx_.person)(e);
        ctx_.ui.setEnabled("B_reinstalace", true);
        ctx_.ui.setEnabled("B_zpet", true);
        ctx_.ui.setVisible("Panel_OS", true);
        ctx_.ui.showPage("Tab_Vyber");
        refuseRun(stopped.exitStatus());
    }
}

}  // namespace vz
