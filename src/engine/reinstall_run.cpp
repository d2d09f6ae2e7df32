#include "engine/reinstall_run.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "admin/backup.h"
#include "admin/compatibility_level.h"
#include "admin/connected_users.h"
#include "app/context.h"
#include "app/pages.h"
#include "app/progress.h"
#include "app/run_state.h"
#include "app/startup.h"
#include "constraints/constraint_switching.h"
#include "engine/install_catalogue.h"
#include "engine/install_database.h"
#include "engine/programmable_objects.h"
#include "engine/run_lock.h"
#include "engine/table_reconciliation.h"
#include "engine/template_tables.h"
#include "reporting/mail_report.h"
#include "service/service_installer.h"
#include "session/credentials.h"
#include "session/database_catalogue.h"
#include "session/server_checks.h"
#include "support/config.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/ui_port.h"
#include "support/text_utils.h"

namespace vz {

namespace {

// Title of the start page, written at the head of every database in the log.
constexpr const char* kStartPageTitle = "ZEMO - Instalace a reinstalace databáze 2024.2";

}  // namespace

bool ReinstallRun::unattended() const { return ctx_.state.FAutoStart || ctx_.state.FSluzbaStart; }

bool ReinstallRun::interactive() const {
    return !ctx_.state.FAutoStart && !ctx_.state.FZemoStart && !ctx_.state.FSluzbaStart;
}

std::string ReinstallRun::VerzeOld() {
    Trace trace(ctx_.log, "TFrm_srvMain.VerzeOld");
    return ctx_.sql._SQLText(*ctx_.state.ADC_data, catalogue::kVersionStampQuery);
}

std::string ReinstallRun::verzenew() {
    Trace trace(ctx_.log, "TFrm_srvMain.verzenew");
    return ctx_.sql._SQLText(*ctx_.state.ADC_INSTAL, catalogue::kVersionStampQuery);
}

bool ReinstallRun::versionConfirmation() {
    Trace trace(ctx_.log, "TFrm_srvMain.versionConfirmation");
    const std::string t1 = ctx_.sql._SQLText(*ctx_.state.ADC_data, catalogue::kCustomerEditionQuery);
    const std::string t2 = ctx_.sql._SQLText(*ctx_.state.ADC_INSTAL, catalogue::kInstallEditionQuery);
    if ((t1.empty() && t2.empty()) || t1 == t2) return true;
    const std::string d1 = t1 == catalogue::kEditionWithCashRegister ? "verze s kasou" : "plná verze";
    const std::string d2 = t2 == catalogue::kEditionWithCashRegister ? "verzi s kasou" : "plnou verzi";
    return ctx_.ui.askYesNo("Upozornění", "Reinstalovaná databáze je nastavená jako " + d1 +
                                              " reinstalace je určena pro " + d2 + "." + "\r\n" +
                                              "Přejete si pokračovat?");
}

bool ReinstallRun::JeInstalaceSluzby() {
    Trace trace(ctx_.log, "TFrm_srvMain.JeInstalaceSluzby");
    if (!interactive()) return false;
    for (const auto& name : ctx_.ui.items("dx_seznam")) {
        const DBZemo rec = p_.catalogue.NajdiDB(name);
        if (rec.InstalSluzba && !rec.JeInstalSluzba) return true;
    }
    return false;
}

bool ReinstallRun::VlastniInstalace() {
    Trace trace(ctx_.log, "TFrm_srvMain.VlastniInstalace");
    RunState& s = ctx_.state;
    s.FSeznamZrusindex.clear();
    ctx_.ui.setCursor(Ui::Cursor::Wait);
    ctx_.ui.showPage("Tab_Krok1");

    const std::string name = s.FNazevDatabaze;
    s.ADC_data->close();
    s.FRei_databaze = name;
    ctx_.ui.setText("L_Databaze", name);
    s.ADC_data->setConnectionString(p_.credentials.Sestavuj(name));
    s.ADC_data->open();

    const std::string newVersion = verzenew();
    const std::string oldVersion = VerzeOld();
    const std::string versions =
        "Instalační verze je " + newVersion + "\r\n" + "," + "stávající  verze je " + oldVersion + "\r\n" + ".";
    if (newVersion < oldVersion) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        ctx_.ui.showMessage(kApplicationTitle,
                            versions + "Stávající verze je novějsí než instalovaná, instalace ukončená");
        return true;
    }
    if (!versionConfirmation()) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        return true;
    }

    p_.level.UpravaLevel();
    if (!p_.backup.BackupDatabaze()) return false;

    ctx_.progress.status(" Začátek instalace databáze " + name);
    const std::string hyphens(65, '-');
    ctx_.log._log(hyphens, "0");
    ctx_.log._log("  Začátek instalace databáze " + name, "0");
    ctx_.log._log(kStartPageTitle, "0");
    ctx_.log._log(hyphens, "0");
    ctx_.log._log(versions, "0");

    p_.objects.TvorbaVsechObjektu();
    ctx_.progress.pozice(26);

    ctx_.progress.status(" Vypnutí constrainst");
    ctx_.log._log("Z-Vypnutí constrainst", "0");
    p_.constraints.VypniConstraints();
    ctx_.progress.pozice(28);
    ctx_.log._log("K-Vypnutí constrainst", "0");

    ctx_.progress.status(" Kontrola tabulek");
    p_.tables.kontrolaTab();
    p_.templates.VzoroveTabulky(false);
    p_.objects.Nasazenivseho();

    ctx_.ui.setCursor(Ui::Cursor::Default);
    p_.service.afterReinstallation();
    return true;
}

void ReinstallRun::stopRun() {
    ctx_.ui.showMessage(kApplicationTitle, "Instalace přerušena");
    p_.pages.LL_LogClick();
    ctx_.ui.setVisible("Panel_OS", true);
    ctx_.ui.setEnabled("B_reinstalace", true);
    ctx_.ui.setEnabled("B_zpet", true);
    ctx_.ui.setCursor(Ui::Cursor::Default);
    p_.pages.B_zpetClick();
    // Nobody continues an unattended run; the exit status tells what went wrong.
    endUnattendedRun();
}

void ReinstallRun::endUnattendedRun() {
    if (unattended()) ctx_.ui.closeMainWindow();
}

void ReinstallRun::B_reinstalaceClick() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_reinstalaceClick");
    if (JeInstalaceSluzby() &&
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

    for (const auto& name : ctx_.ui.items("dx_seznam")) {
        ctx_.state.FNazevDatabaze = name;
        ctx_.ui.setText("L_Databaze", name);
        bool goOn = false;
        try {
            goOn = VlastniInstalace();
        } catch (const std::exception& e) {
            // An error that escapes a phase ends the run; the operator sees its text.
            ctx_.log._log(e.what(), "0");
            ctx_.ui.setCursor(Ui::Cursor::Default);
            ctx_.ui.showMessage(kApplicationTitle, e.what());
        }
        if (!goOn) {
            stopRun();
            return;
        }
    }

    ctx_.ui.setEnabled("B_reinstalace", true);
    ctx_.ui.setEnabled("B_zpet", true);
    ctx_.log._log("Konec instalace", "0");
    for (int i = 0; i < 8; ++i) ctx_.log._log("", "0");
    p_.mail.OdesliMail();

    if (unattended()) {
        ctx_.ui.closeMainWindow();
        return;
    }
    ctx_.ui.setVisible("LL_Log", true);
    if (ctx_.state.FBylaChyba) p_.pages.LL_LogClick();
    ctx_.ui.showMessage(kApplicationTitle, "Konec reinstalace");
}

void ReinstallRun::prepareRun() {
    RunState& s = ctx_.state;
    ctx_.ui.setCursor(Ui::Cursor::Wait);
    if (!s.FZemoStart) {
        const auto listed = ctx_.ui.items("dxListBox");
        std::vector<std::string> chosen;
        if (interactive()) {
            auto selected = ctx_.ui.selectedIndexes("dxListBox");
            std::sort(selected.begin(), selected.end());
            for (int index : selected)
                if (index >= 0 && index < static_cast<int>(listed.size())) chosen.push_back(listed[index]);
        } else {
            // The configured database, whatever the operator selected.
            for (const auto& name : listed)
                if (upperAscii(name) == upperAscii(s.FRei_databaze)) chosen.push_back(name);
        }
        ctx_.ui.setItems("dx_seznam", chosen);
    }
    const auto chosen = ctx_.ui.items("dx_seznam");
    for (const auto& name : chosen) p_.level.enableReadCommittedSnapshot(name);
    bool usersConnected = false;
    for (const auto& name : chosen)
        if (p_.users.existPripojeniUzivatele(upperAscii(name))) usersConnected = true;

    if (!s.FZemoStart && !s.FSluzbaStart && !p_.installDatabase.ObnovaDat()) {
        s.noteFailure(ExitInstallDatabaseFailed);
        endUnattendedRun();
        return;
    }
    ctx_.progress.pozice(0);

    if (unattended() && usersConnected) {
        p_.users.ukoncitVsechnyUzivatele();
        usersConnected = false;
    }

    ctx_.ui.setEnabled("B_reinstalace", true);
    if (usersConnected) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        ctx_.ui.showPage("Tab_Uzivatele");
        p_.users.Tab_UzivateleEnter();
        return;
    }
    ctx_.ui.showPage("Tab_Krok1");
    ctx_.ui.setCursor(Ui::Cursor::Default);
    B_reinstalaceClick();
    ctx_.ui.setEnabled("B_reinstalace", false);
}

void ReinstallRun::B_UpravaClick() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_UpravaClick");
    RunState& s = ctx_.state;
    if ((s.FZemoStart || s.FSluzbaStart) && p_.runLock.KontrolaInstalace()) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        s.noteFailure(ExitLockRefused);
        return;
    }
    ctx_.ui.setCursor(Ui::Cursor::Default);
    if (!p_.checks.CheckSQL2014ServicePack()) {
        s.noteFailure(ExitLockRefused);
        return;
    }
    if (!unattended() &&
        !ctx_.ui.askYesNo("Upozornění", "Opravdu spustit reinstalaci na verzi " +
                                            kitVersionText(s.FStringVerze, config::databazeInstal()) + " ?"))
        return;

    ctx_.ui.showPage("Tab_Krok1");
    ctx_.ui.setEnabled("B_reinstalace", false);
    ctx_.ui.processEvents();
    ctx_.progress.status(" Příprava reinstalační databáze ");
    ctx_.progress.pozice(3);

    if (interactive() && ctx_.ui.selectedIndexes("dxListBox").empty()) {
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
