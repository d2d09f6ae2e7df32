#include "engine/reinstall_run.h"

#include "support/run_page.h"

#include <cctype>
#include <exception>

#include "engine/install_catalogue.h"
#include "engine/reinstall_steps.h"
#include "engine/schema_differences.h"
#include "run/operator.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "run/run_stop.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_port.h"
#include "support/wait_cursor.h"

namespace vz {

namespace {

// Title of the start page, written at the head of every database in the log.
constexpr const char* kStartPageTitle = "ZEMO - Instalace a reinstalace databáze 2024.2";

}  // namespace

bool ReinstallRun::unattended() const { return state_.mode.runsWithoutOperator(); }

bool ReinstallRun::interactive() const { return state_.mode.operatorChoosesDatabases(); }

std::string ReinstallRun::VerzeOld() {
    Trace trace(log_, "TFrm_srvMain.VerzeOld");
    return sql_._SQLText(*state_.target.ADC_data, catalogue::kVersionStampQuery);
}

std::string ReinstallRun::verzenew() {
    Trace trace(log_, "TFrm_srvMain.verzenew");
    return sql_._SQLText(*state_.ADC_INSTAL, catalogue::kVersionStampQuery);
}

bool ReinstallRun::versionConfirmation() {
    Trace trace(log_, "TFrm_srvMain.versionConfirmation");
    const std::string t1 = sql_._SQLText(*state_.target.ADC_data, catalogue::kCustomerEditionQuery);
    const std::string t2 = sql_._SQLText(*state_.ADC_INSTAL, catalogue::kInstallEditionQuery);
    if ((t1.empty() && t2.empty()) || t1 == t2) return true;
    const std::string d1 = t1 == catalogue::kEditionWithCashRegister ? "verze s kasou" : "plná verze";
    const std::string d2 = t2 == catalogue::kEditionWithCashRegister ? "verzi s kasou" : "plnou verzi";
    return person_.ask("Upozornění", "Reinstalovaná databáze je nastavená jako " + d1 +
                                             " reinstalace je určena pro " + d2 + "." + "\r\n" +
                                             "Přejete si pokračovat?");
}

bool ReinstallRun::JeInstalaceSluzby() {
    Trace trace(log_, "TFrm_srvMain.JeInstalaceSluzby");
    return administration_.serviceInstallsDuringRun(plan_.databases);
}

Outcome ReinstallRun::VlastniInstalace() {
    Trace trace(log_, "TFrm_srvMain.VlastniInstalace");
    RunState& s = state_;
    schema_.forgetDroppedIndexes();
    WaitCursor wait(ui_);

    const std::string name = s.target.name;
    s.target.ADC_data->close();
    // The mail report after a real run has always named the last database reinstalled.
    s.lastWorkedOnBecomesConfigured(name);
    page_.showDatabase(name);
    s.target.ADC_data->setConnectionString(administration_.connectionStringOf(name));
    s.target.ADC_data->open();

    const std::string newVersion = verzenew();
    const std::string oldVersion = VerzeOld();
    const std::string versions =
        "Instalační verze je " + newVersion + "\r\n" + "," + "stávající  verze je " + oldVersion + "\r\n" + ".";
    s.runReport.versions(oldVersion, oldVersion);
    if (newVersion < oldVersion) {
        wait.release();
        person_.tell(kApplicationTitle,
                         versions + "Stávající verze je novějsí než instalovaná, instalace ukončená");
        return Outcome::skipped("Stávající verze je novějsí než instalovaná");
    }
    if (!versionConfirmation()) return Outcome::skipped("Rozdílná verze databáze a reinstalace");

    if (const std::string empty = SchemaDifferences(state_, sql_, exec_).emptyCatalogueTable(); !empty.empty()) {
        // Reconciling with an empty catalogue would drop every table of the database.
        wait.release();
        const std::string reason = "Tabulka " + empty + " instalační databáze je prázdná nebo ji nelze přečíst, "
                                   "databáze " + name + " se nereinstaluje";
        person_.tell(kApplicationTitle, reason);
        return Outcome::stopped(Outcome::Cause::CatalogueEmpty, reason);
    }

    if (const Outcome guarded = guardDataLoss(); !guarded.isDone()) {
        wait.release();
        return guarded;
    }

    administration_.UpravaLevel();
    if (const Outcome backedUp = administration_.BackupDatabaze(); !backedUp.isDone()) {
        wait.release();
        return backedUp;
    }

    progress_.status(" Začátek instalace databáze " + name);
    const std::string hyphens(65, '-');
    log_.line(hyphens);
    log_.line("  Začátek instalace databáze " + name);
    log_.line(kStartPageTitle);
    log_.line(hyphens);
    log_.line(versions);

    bool constraintsSwitchedOff = false;
    try {
        schema_.TvorbaVsechObjektu();
        progress_.reached(ProgressStep::ObjectsDropped);

        progress_.status(" Vypnutí constrainst");
        progress_.phaseStarted({Phase::ConstraintsSwitchedOff});
        constraintsSwitchedOff = true;
        schema_.VypniConstraints();
        progress_.reached(ProgressStep::ConstraintsSwitchedOff);
        progress_.phaseEnded({Phase::ConstraintsSwitchedOff});

        progress_.status(" Kontrola tabulek");
        schema_.kontrolaTab();
        schema_.VzoroveTabulky();
        schema_.Nasazenivseho();
    } catch (const std::exception& e) {
        return RunStop(log_, ui_, person_)(e, [&] {
            restoreAfterStop(constraintsSwitchedOff);
            wait.release();
        });
    }
    wait.release();
    s.runReport.versions(oldVersion, VerzeOld());
    administration_.serviceAfterReinstallation();
    return Outcome::done();
}

Outcome ReinstallRun::guardDataLoss() {
    const std::string& name = state_.target.name;
    progress_.phaseStarted({Phase::DataLossCheck});
    const Preview preview = schema_.computeDataLoss();
    state_.runReport.dataLoss(preview.lostRows(), preview.lostValues(), preview.unknownCounts());
    const auto losses = preview.lossLines();
    if (losses.empty()) log_.line("Reinstalace databáze " + name + " neztratí žádné řádky ani hodnoty");
    for (const auto& line : losses) log_.line(line);
    progress_.phaseEnded({Phase::DataLossCheck});
    if (!preview.refusedChanges.empty()) {
        // A column change whose dependency cannot be created again is not begun: the database
        // is left before its first change.
        std::string listed;
        for (const auto& refused : preview.refusedChanges) {
            log_.line(refused.line());
            listed += "\r\n" + refused.line();
        }
        const std::string reason = "Změny sloupců databáze " + name + " nelze provést, nereinstaluje se";
        if (unattended())
            log_.line(reason);
        else
            person_.tell(kApplicationTitle, reason + ":" + listed);
        return Outcome::skipped(Outcome::Cause::Error, reason);
    }
    if (!preview.losesData() || !settings_.stopOnDataLoss) return Outcome::done();

    std::string listed;
    for (const auto& line : losses) listed += "\r\n" + line;
    const std::string reason = "Databáze " + name + " by ztratila data, nereinstaluje se (ZTRATADAT=STOP)";
    // Nobody reads a box of a run that closes by itself: the log and the exit status tell.
    if (unattended())
        log_.line(reason);
    else
        person_.tell(kApplicationTitle, reason + ":" + listed);
    return Outcome::skipped(Outcome::Cause::DataLoss, reason);
}

void ReinstallRun::restoreAfterStop(bool constraintsSwitchedOff) {
    progress_.phaseStarted({Phase::RestoreAfterStop});
    // Each step reports its own failures; a failure here must not hide the one that stopped the run.
    try {
        if (schema_.objectsMissing()) schema_.createObjects();
    } catch (const std::exception& e) {
        log_.line(e.what());
    }
    if (constraintsSwitchedOff) {
        try {
            schema_.ZapniConstraints();
        } catch (const std::exception& e) {
            // Without a capture nothing can be created; the existing constraints check again.
            log_.line(e.what());
            schema_.switchCheckingOn();
        }
    }
    progress_.phaseEnded({Phase::RestoreAfterStop});
}

void ReinstallRun::switchSnapshotIsolation() {
    // The switch rolls back whatever the sessions in these databases have open: who came back
    // after their sessions were ended is logged first.
    administration_.logSessionsBackAfterEnd();
    for (const auto& name : plan_.databases) administration_.enableReadCommittedSnapshot(name);
}

ReinstallRun::Preparation ReinstallRun::prepareRun() {
    RunState& s = state_;
    WaitCursor wait(ui_);
    Preparation prepared;
    for (const auto& name : plan_.databases)
        if (administration_.existPripojeniUzivatele(upperAscii(name))) prepared.usersConnected = true;

    if (!s.mode.startedByApplication()) {
        prepared.outcome = administration_.ObnovaDat();
        if (!prepared.outcome.isDone()) return prepared;
    }
    progress_.reached(ProgressStep::InstallDatabaseReady);

    if (unattended() && prepared.usersConnected) {
        administration_.ukoncitVsechnyUzivatele();
        prepared.usersConnected = false;
    }
    return prepared;
}

}  // namespace vz
