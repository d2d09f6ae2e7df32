/*
 * Implements the page views the core talks to. Each request becomes calls on the Ui that name
 * controls by their given names: a Page becomes the tab name passed to showPage, numbers go
 * through setValue, and flags go through setEnabled or setVisible. Enumerations reach control
 * names through the switch functions in the anonymous namespace. A value outside the listed cases
 * falls through to the name after the switch. The views keep no state of their own, so every call
 * writes straight through to the controls.
 */
#include "ui/window_views.h"

namespace vz::ui {

namespace {

// For example, Page::users shows the tab "Tab_Uzivatele".
const char* pageName(Page page) {
    switch (page) {
        case Page::start: return "Tab_Uvod";
        case Page::choice: return "Tab_Vyber";
        case Page::users: return "Tab_Uzivatele";
        case Page::run: return "Tab_Krok1";
        case Page::zemoStart: return "Tab_UvodzZemo";
    }
    return "Tab_Uvod";
}

// The prerequisite's label (the .NET framework has a second line).
const char* prerequisiteLabel(Prerequisite prerequisite) {
    switch (prerequisite) {
        case Prerequisite::windowsInstaller: return "L_MSI";
        case Prerequisite::powerShell: return "L_PowerShell";
        case Prerequisite::netFramework: return "L_Framework";
    }
    return "L_MSI";
}

// The .NET framework's text spans two labels. This second label is hidden, emptied or reset
// together with the first one.
constexpr char kFrameworkSecondLine[] = "L_Framework1";

const char* kitButton(Kit kit) {
    switch (kit) {
        case Kit::sqlExpress: return "B_SQLExpress";
        case Kit::managementStudio: return "BMSInstall";
        case Kit::client: return "B_IstalaceKlienta";
    }
    return "B_SQLExpress";
}

// The bar and the label a kit's setup runs behind (the client has none).
struct KitBar {
    const char* bar;
    const char* label;
};
// Management Studio has its own bar and label; every other kit, the client included, maps to the
// SQL Express pair.
KitBar kitBar(Kit kit) {
    return kit == Kit::managementStudio ? KitBar{"PBMSInstall", "LMSInstall"} : KitBar{"PBSQLInstall", "LSQLInstall"};
}

// The start page's actions other than the kits.
const char* const kStartActions[] = {"B_Instal", "B_ZalozNoveDemo", "B_ZalozDemo"};

}  // namespace

void WindowPageStack::show(Page page) { controls_.showPage(pageName(page)); }

void WindowRunPage::showPlannedDatabases(const std::vector<std::string>& databases) {
    controls_.setItems("dx_seznam", databases);
}

void WindowRunPage::showDatabase(const std::string& name) { controls_.setText("L_Databaze", name); }

void WindowRunPage::showPosition(int position) { controls_.setValue("Prg", position); }

void WindowRunPage::showStatus(const std::string& text) { controls_.setText("L_Hlaseni", text); }

// Index 1 of RG_Hlaseni is the log-only mode; every other mode shows as index 0.
void WindowRunPage::showErrorMode(ErrorMode mode) { controls_.setValue("RG_Hlaseni", mode == ErrorMode::logOnly ? 1 : 0); }

void WindowRunPage::allowRun(bool allowed) { controls_.setEnabled("B_reinstalace", allowed); }

void WindowRunPage::allowBack(bool allowed) { controls_.setEnabled("B_zpet", allowed); }

void WindowRunPage::offerLog() { controls_.setVisible("LL_Log", true); }

}  // namespace vz::ui

namespace vz::ui {

void WindowSidePanel::showServer(const std::string& name, const std::string& version) {
    // The run's page repeats them.
    controls_.setText("L_NazevSQL", name);
    controls_.setText("L_Nazevsqlx", name);
    controls_.setText("L_verze", version);
    controls_.setText("L_verzex", version);
}

void WindowSidePanel::showComputer(const std::string& name) { controls_.setText("L_NazevPocitace", name); }

// The folder goes both to the side panel and to its copy on the run page.
void WindowSidePanel::showLogFolder(const std::string& folder) {
    controls_.setText("L_Log", folder);
    controls_.setText("L_logx", folder);
}

void WindowSidePanel::showProcessorWidth(const std::string& width) { controls_.setText("L_64", width); }

void WindowSidePanel::showSystemWidth(const std::string& width) { controls_.setText("L_OS", width); }

void WindowSidePanel::showSystemName(const std::string& name) { controls_.setText("L_WinOS", name); }

void WindowSidePanel::hidePrerequisite(Prerequisite prerequisite) {
    controls_.setVisible(prerequisiteLabel(prerequisite), false);
    // Hiding the .NET framework hides both of its lines.
    if (prerequisite == Prerequisite::netFramework) controls_.setVisible(kFrameworkSecondLine, false);
}

void WindowSidePanel::clearPrerequisite(Prerequisite prerequisite) {
    controls_.setText(prerequisiteLabel(prerequisite), "");
    if (prerequisite == Prerequisite::netFramework) controls_.setText(kFrameworkSecondLine, "");
}

void WindowSidePanel::showPrerequisite(Prerequisite prerequisite, const std::string& text, bool missing) {
    // The alert tone is set before the text. The second framework line is always emptied, so a new
    // text never stands beside an old second line.
    controls_.setAlert(prerequisiteLabel(prerequisite), missing);
    controls_.setText(prerequisiteLabel(prerequisite), text);
    if (prerequisite == Prerequisite::netFramework) controls_.setText(kFrameworkSecondLine, "");
}

void WindowSidePanel::showComputerFacts(bool shown) { controls_.setVisible("Panel_OS", shown); }

void WindowStartPage::offerListing(bool offered) { controls_.setVisible("B_Instal", offered); }

void WindowStartPage::enableActions(bool enabled) {
    // The kit buttons are not in this list; enableKit switches them one at a time.
    for (const char* action : kStartActions) controls_.setEnabled(action, enabled);
}

void WindowStartPage::enableKit(Kit kit, bool enabled) { controls_.setEnabled(kitButton(kit), enabled); }

void WindowStartPage::offerKit(Kit kit, bool offered) { controls_.setVisible(kitButton(kit), offered); }

void WindowStartPage::hideKits() {
    // All three Kit values are listed, and the group box is hidden with them, so the whole server
    // block disappears.
    for (const Kit kit : {Kit::client, Kit::sqlExpress, Kit::managementStudio}) controls_.setVisible(kitButton(kit), false);
    controls_.setVisible("GB_SQLServer", false);
}

void WindowStartPage::showKitSetup(Kit kit, const std::string& text) { controls_.setText(kitBar(kit).label, text); }

// Only the bar changes; the label keeps the last text that showKitSetup gave it.
void WindowStartPage::showKitSetupDone(Kit kit) { controls_.setValue(kitBar(kit).bar, 100); }

void WindowStartPage::showKitVersion(const std::string& text) { controls_.setText("L_RVerze", text); }

void WindowStartPage::hideKitVersion() { controls_.setVisible("L_RVerze", false); }

void WindowZemoStartPage::showFacts(const ZemoStartFacts& facts) {
    controls_.setText("lx_Databaze", facts.database);
    controls_.setText("Lx_NovaVerze", facts.newVersion);
    controls_.setText("lx_Aktualniverze", facts.currentVersion);
    controls_.setText("Lx_NazevFirmy", facts.company);
    controls_.setText("lx_NovaVerzeDatum", facts.newVersionDate);
    controls_.setText("Lx_AktualniVerzedatum", facts.currentVersionDate);
}

void WindowZemoStartPage::showConnectionProblem(const std::string& text) { controls_.setText("Lx_Pripojeni", text); }

void WindowZemoStartPage::allowStart(bool allowed) { controls_.setEnabled("cxButton1", allowed); }

}  // namespace vz::ui

namespace vz::ui {

void WindowChoicePage::showDatabases(const std::vector<std::string>& names) { controls_.setItems("dxListBox", names); }

void WindowChoicePage::showDatabase(const std::string& name) { controls_.setText("L_NazevDatabaze", name); }

void WindowChoicePage::showLevel(const std::string& level) { controls_.setText("L_level", level); }

void WindowChoicePage::hideLevel() {
    controls_.setVisible("L_level", false);
    controls_.setVisible("Lc_Level", false);
}

void WindowChoicePage::offerLevelRaise(bool offered) {
    // The caption is written only when the button is offered; hiding it leaves its caption as it
    // was.
    if (offered) controls_.setText("B_ZmenaLevel", "Změna na 120");
    controls_.setVisible("B_ZmenaLevel", offered);
}

void WindowChoicePage::showBackup(bool backup) { controls_.setChecked("Ch_backup", backup); }

// An installed service locks the choice: the check box and folder become read-only, the folder box
// is disabled, and the button offers uninstalling. The folder also becomes the root of the browse
// dialog. Only actionEnabled decides whether the button is enabled.
void WindowChoicePage::showServiceOptions(const ServiceOptions& options) {
    controls_.setChecked("Ch_InstalSluzba", options.install);
    controls_.setReadOnly("Ch_InstalSluzba", options.installed);
    controls_.setText("E_CestaSluzba", options.folder);
    controls_.setBrowseRoot("E_CestaSluzba", options.folder);
    controls_.setReadOnly("E_CestaSluzba", options.installed);
    controls_.setEnabled("E_CestaSluzba", !options.installed);
    controls_.setChecked("ch_JeInstalSluzba", options.installed);
    controls_.setText("B_InstalSluzby", options.installed ? "Odinstalovat službu" : "Instalace služby");
    controls_.setEnabled("B_InstalSluzby", options.actionEnabled);
    controls_.setText("L_serverSluzby", options.host);
}

// Empties the folder and host texts only. The check boxes, the browse root and the button keep
// their state.
void WindowChoicePage::clearServiceLocation() {
    controls_.setText("E_CestaSluzba", "");
    controls_.setText("L_serverSluzby", "");
}

void WindowChoicePage::hideServiceOptions() { controls_.setVisible("Group_Sluzba", false); }

void WindowUsersPage::continueTo(UsersPageNext next) {
    // The button's bound action changes, not its caption: UsersPageNext::run leads to
    // Act_Pokracovat, and any other value to Act_ZpetStartzZemo.
    controls_.bindAction("B_UzivPokracovat", next == UsersPageNext::run ? "Act_Pokracovat" : "Act_ZpetStartzZemo");
}

}  // namespace vz::ui

namespace vz::ui {

// The download window's controls are reached as "TFrm_http.<name>".
void WindowDownloadView::showFile(const std::string& name) { controls_.setText("TFrm_http.L_Soubor", name); }

void WindowDownloadView::showPercent(int percent) { controls_.setValue("TFrm_http.Progress", percent); }

// The bare window name addresses the whole download window, so this shows or hides it together
// with all its controls.
void WindowDownloadView::showWindow(bool shown) { controls_.setVisible("TFrm_http", shown); }

}  // namespace vz::ui
