#include "engine/reinstall_run.h"

#include <cctype>
#include <exception>

#include "admin/backup.h"
#include "admin/compatibility_level.h"
#include "admin/connected_users.h"
#include "constraints/constraint_switching.h"
#include "engine/install_catalogue.h"
#include "engine/install_database.h"
#include "engine/programmable_objects.h"
#include "engine/reinstall_preview.h"
#include "engine/schema_differences.h"
#include "engine/table_reconciliation.h"
#include "engine/template_tables.h"
#include "run/database_list.h"
#include "run/operator.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "run/run_stop.h"
#include "service/service_installer.h"
#include "session/credentials.h"
#include "support/config.h"
#include "support/log.h"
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
    return sql_._SQLText(*state_.ADC_data, catalogue::kVersionStampQuery);
}

std::string ReinstallRun::verzenew() {
    Trace trace(log_, "TFrm_srvMain.verzenew");
    return sql_._SQLText(*state_.ADC_INSTAL, catalogue::kVersionStampQuery);
}

bool ReinstallRun::versionConfirmation() {
    Trace trace(log_, "TFrm_srvMain.versionConfirmation");
    const std::string t1 = sql_._SQLText(*state_.ADC_data, catalogue::kCustomerEditionQuery);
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
    return p_.service.installsDuringRun(plan_.databases);
}

Outcome ReinstallRun::VlastniInstalace() {
    Trace trace(log_, "TFrm_srvMain.VlastniInstalace");
    RunState& s = state_;
    s.FSeznamZrusindex.clear();
    WaitCursor wait(ui_);

    const std::string name = s.target.name;
    s.ADC_data->close();
    // The mail report after a real run has always named the last database reinstalled.
    s.lastWorkedOnBecomesConfigured(name);
    ui_.setText("L_Databaze", name);
    s.ADC_data->setConnectionString(p_.credentials.Sestavuj(name));
    s.ADC_data->open();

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

    p_.level.UpravaLevel();
    if (!p_.backup.BackupDatabaze()) {
        wait.release();
        return Outcome::stopped(Outcome::Cause::BackupFailed, "Záloha databáze se nezdařila");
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
        p_.objects.TvorbaVsechObjektu();
        progress_.reached(ProgressStep::ObjectsDropped);

        progress_.status(" Vypnutí constrainst");
        progress_.phaseStarted({Phase::ConstraintsSwitchedOff});
        constraintsSwitchedOff = true;
        p_.constraints.VypniConstraints();
        progress_.reached(ProgressStep::ConstraintsSwitchedOff);
        progress_.phaseEnded({Phase::ConstraintsSwitchedOff});

        progress_.status(" Kontrola tabulek");
        p_.tables.kontrolaTab();
        p_.templates.VzoroveTabulky(false);
        p_.objects.Nasazenivseho();
    } catch (const std::exception& e) {
        return RunStop(log_, ui_, person_)(e, [&] {
            restoreAfterStop(constraintsSwitchedOff);
            wait.release();
        });
    }
    wait.release();
    s.runReport.versions(oldVersion, VerzeOld());
    p_.service.afterReinstallation();
    return Outcome::done();
}

Outcome ReinstallRun::guardDataLoss() {
    const std::string& name = state_.target.name;
    progress_.phaseStarted({Phase::DataLossCheck});
    const Preview preview = p_.preview.computeDataLoss();
    state_.runReport.dataLoss(preview.lostRows(), preview.lostValues(), preview.unknownCounts());
    const auto losses = preview.lossLines();
    if (losses.empty()) log_.line("Reinstalace databáze " + name + " neztratí žádné řádky ani hodnoty");
    for (const auto& line : losses) log_.line(line);
    progress_.phaseEnded({Phase::DataLossCheck});
    if (!preview.losesData() || !config::stopOnDataLoss()) return Outcome::done();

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
        if (p_.objects.objectsMissing()) p_.objects.createObjects();
    } catch (const std::exception& e) {
        log_.line(e.what());
    }
    if (constraintsSwitchedOff) {
        try {
            p_.constraints.ZapniConstraints();
        } catch (const std::exception& e) {
            // Without a capture nothing can be created; the existing constraints check again.
            log_.line(e.what());
            p_.constraints.switchCheckingOn();
        }
    }
    progress_.phaseEnded({Phase::RestoreAfterStop});
}

void ReinstallRun::switchSnapshotIsolation() {
    for (const auto& name : plan_.databases) p_.level.enableReadCommittedSnapshot(name);
}

ReinstallRun::Preparation ReinstallRun::prepareRun() {
    RunState& s = state_;
    WaitCursor wait(ui_);
    Preparation prepared;
    for (const auto& name : plan_.databases)
        if (p_.users.existPripojeniUzivatele(upperAscii(name))) prepared.usersConnected = true;

    if (!s.mode.startedByApplication()) {
        prepared.outcome = p_.installDatabase.ObnovaDat();
        if (!prepared.outcome.isDone()) return prepared;
    }
    progress_.reached(ProgressStep::InstallDatabaseReady);

    if (unattended() && prepared.usersConnected) {
        p_.users.ukoncitVsechnyUzivatele();
        prepared.usersConnected = false;
    }
    return prepared;
}

}  // namespace vz
