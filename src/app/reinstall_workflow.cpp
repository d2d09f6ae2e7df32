#include "app/reinstall_workflow.h"

#include <exception>
#include <string>

#include "admin/connected_users.h"
#include "admin/run_lock.h"
#include "app/pages.h"
#include "app/startup.h"
#include "engine/reinstall_run.h"
#include "reporting/mail_report.h"
#include "run/context.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "session/server_checks.h"
#include "support/config.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

void ReinstallWorkflow::endUnattendedRun() {
    if (run_.unattended()) ctx_.ui.closeMainWindow();
}

void ReinstallWorkflow::stopRun() {
    ctx_.ui.showMessage(kApplicationTitle, "Instalace přerušena");
    pages_.LL_LogClick();
    ctx_.ui.setVisible("Panel_OS", true);
    ctx_.ui.setEnabled("B_reinstalace", true);
    ctx_.ui.setEnabled("B_zpet", true);
    ctx_.ui.setCursor(Ui::Cursor::Default);
    pages_.B_zpetClick();
    // Nobody continues an unattended run; the exit status tells what went wrong.
    endUnattendedRun();
}

void ReinstallWorkflow::B_reinstalaceClick() {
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

    for (const auto& name : ctx_.ui.items("dx_seznam")) {
        ctx_.state.FNazevDatabaze = name;
        ctx_.ui.setText("L_Databaze", name);
        Outcome outcome;
        try {
            outcome = run_.VlastniInstalace();
        } catch (const std::exception& e) {
            // An error that escapes a phase ends the run; the operator sees its text.
            ctx_.log._log(e.what(), "0");
            ctx_.ui.setCursor(Ui::Cursor::Default);
            ctx_.ui.showMessage(kApplicationTitle, e.what());
            outcome = Outcome::stopped(Outcome::Cause::Error, e.what());
        }
        if (outcome.isStopped()) {
            ctx_.state.noteFailure(outcome.exitStatus());
            stopRun();
            return;
        }
    }

    ctx_.ui.setEnabled("B_reinstalace", true);
    ctx_.ui.setEnabled("B_zpet", true);
    ctx_.log._log("Konec instalace", "0");
    for (int i = 0; i < 8; ++i) ctx_.log._log("", "0");
    mail_.OdesliMail();

    if (run_.unattended()) {
        ctx_.ui.closeMainWindow();
        return;
    }
    ctx_.ui.setVisible("LL_Log", true);
    if (ctx_.state.FBylaChyba) pages_.LL_LogClick();
    ctx_.ui.showMessage(kApplicationTitle, "Konec reinstalace");
}

void ReinstallWorkflow::installDatabaseStopped(const Outcome& outcome) {
    switch (outcome.cause) {
        case Outcome::Cause::InstallBackupMissing:
            // The operator reads why in the log and starts again from the start page.
            pages_.LL_LogClick();
            ctx_.ui.showPage("Tab_Uvod");
            break;
        case Outcome::Cause::InstallDatabaseUnreachable: ctx_.ui.closeMainWindow(); break;
        default: break;
    }
    ctx_.state.noteFailure(outcome.exitStatus());
    endUnattendedRun();
}

void ReinstallWorkflow::prepareRun() {
    const ReinstallRun::Preparation prepared = run_.prepareRun();
    if (!prepared.outcome.isDone()) {
        installDatabaseStopped(prepared.outcome);
        return;
    }
    ctx_.ui.setEnabled("B_reinstalace", true);
    if (prepared.usersConnected) {
        ctx_.ui.showPage("Tab_Uzivatele");
        users_.Tab_UzivateleEnter();
        return;
    }
    ctx_.ui.showPage("Tab_Krok1");
    B_reinstalaceClick();
    ctx_.ui.setEnabled("B_reinstalace", false);
}

void ReinstallWorkflow::B_UpravaClick() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_UpravaClick");
    RunState& s = ctx_.state;
    if ((s.FZemoStart || s.FSluzbaStart) && runLock_.KontrolaInstalace()) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        s.noteFailure(ExitLockRefused);
        return;
    }
    ctx_.ui.setCursor(Ui::Cursor::Default);
    if (!checks_.CheckSQL2014ServicePack()) {
        s.noteFailure(ExitLockRefused);
        return;
    }
    if (!run_.unattended() &&
        !ctx_.ui.askYesNo("Upozornění", "Opravdu spustit reinstalaci na verzi " +
                                            kitVersionText(s.FStringVerze, config::databazeInstal()) + " ?"))
        return;

    ctx_.ui.showPage("Tab_Krok1");
    ctx_.ui.setEnabled("B_reinstalace", false);
    ctx_.ui.processEvents();
    ctx_.progress.status(" Příprava reinstalační databáze ");
    ctx_.progress.pozice(3);

    if (run_.interactive() && ctx_.ui.selectedIndexes("dxListBox").empty()) {
        ctx_.progress._error("Chyba", "Není vybraná žádná databáze ", true);
        return;
    }

    try {
        prepareRun();
    } catch (const std::exception& e) {
        // An error that escapes the preparation leaves the pages usable.
        ctx_.log._log(e.what(), "0");
        ctx_.ui.setCursor(Ui::Cursor::Default);
        ctx_.ui.showMessage(kApplicationTitle, e.what());
        ctx_.ui.setEnabled("B_reinstalace", true);
        ctx_.ui.setEnabled("B_zpet", true);
        ctx_.ui.setVisible("Panel_OS", true);
        ctx_.ui.showPage("Tab_Vyber");
        endUnattendedRun();
    }
}

}  // namespace vz
