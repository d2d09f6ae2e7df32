/*
 * Moves the main window between its pages, drives the start page's buttons and fills the
 * "/ZEMOSTART" start page. Each handler traces itself to the log under its handler name, and page
 * changes go through the page stack. Installing a kit holds the start page's buttons disabled with
 * a scope guard until the setup returns or throws. CreateTab_UvodzZemo opens the master, install
 * and target connections. It reads the compiled version from the install database and from the
 * target, shows both with their dates, and plans the run as the one configured database. If
 * anything throws, it blocks the start and tells the operator why. The version text it builds is
 * kept for zemoStartVersion.
 */
#include "app/pages.h"

#include <exception>
#include <optional>

#include "admin/connected_users.h"
#include "admin/run_lock.h"
#include "run/install_database_name.h"
#include "support/page_stack.h"
#include "support/run_page.h"
#include "support/choice_page.h"
#include "support/start_page.h"
#include "support/zemo_start_page.h"
#include "run/run_state.h"
#include "session/credentials.h"
#include "setup/sql_server_installation.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

// copyOf is used with the 1-based character positions named in the header, so "abcdefgh" becomes
// "gh.ef.abcd".
std::string stampDate(const std::string& stamp) {
    return copyOf(stamp, 7, 2) + "." + copyOf(stamp, 5, 2) + "." + copyOf(stamp, 1, 4);
}

Pages::Pages(RunState& state, Log& log, Ui& ui, PageStack& pages, RunPage& runPage, StartPage& startPage,
             ZemoStartPage& zemoStartPage, ChoicePage& choicePage, UsersPage& usersPage, SqlHelpers& sql, Credentials& credentials, RunLock& runLock,
             RunPlan& plan, ConnectedUsers& users,
             SqlServerInstallation& sqlServer)
    : state_(state), log_(log), ui_(ui), pages_(pages), runPage_(runPage), startPage_(startPage),
      zemoStartPage_(zemoStartPage), choicePage_(choicePage), usersPage_(usersPage), sql_(sql), plan_(plan), credentials_(credentials), runLock_(runLock),
      users_(users), sqlServer_(sqlServer) {}

void Pages::backToChoicePage() {
    Trace trace(log_, "TFrm_srvMain.B_zpetClick");
    pages_.show(Page::choice);
}

void Pages::enterRunPage() {
    Trace trace(log_, "TFrm_srvMain.Act_PokracovatExecute");
    pages_.show(Page::run);
}

void Pages::closeRunButton() { runPage_.allowRun(false); }

void Pages::backToZemoStartPage() {
    Trace trace(log_, "TFrm_srvMain.Act_ZpetStartzZemoExecute");
    pages_.show(Page::zemoStart);
}

void Pages::cancelReinstallation() {
    Trace trace(log_, "TFrm_srvMain.cxButton2Click");
    ui_.closeMainWindow();
}

void Pages::showUsersFromZemoStart() {
    Trace trace(log_, "TFrm_srvMain.B_SeznamUzivateluClick");
    pages_.show(Page::users);
    users_.prepareUsersPage();
    usersPage_.continueTo(UsersPageNext::zemoStartPage);
}

namespace {

// The start page's buttons stay disabled while an installation runs, on every way out.
class StartButtonsHeld {
public:
    // The constructor disables the buttons and the destructor enables them, so they come back on a
    // normal return and on an exception alike. Copying is deleted so the enabling happens exactly
    // once.
    explicit StartButtonsHeld(Pages& pages) : pages_(pages) { pages_.DisableAllButtons(); }
    ~StartButtonsHeld() { pages_.EnableAllButtons(); }
    StartButtonsHeld(const StartButtonsHeld&) = delete;
    StartButtonsHeld& operator=(const StartButtonsHeld&) = delete;

private:
    Pages& pages_;
};

}  // namespace

void Pages::installSqlExpress() {
    Trace trace(log_, "TFrm_srvMain.B_SQLExpressClick");
    std::optional<SqlServerInstallation::InstanceLogin> login;
    {
        // The inner scope ends the hold before the login is applied and the start page is shown
        // again.
        const StartButtonsHeld held(*this);
        login = sqlServer_.Instal2008();
    }
    // Without a login from the installation, the credentials stay as they were and the page does
    // not change.
    if (!login) return;
    // The server is the new instance already; the password rebuilds the master connection text.
    credentials_.setJmeno(login->user);
    credentials_.setPassword(login->password);
    pages_.show(Page::start);
}

void Pages::installManagementStudio() {
    const StartButtonsHeld held(*this);
    sqlServer_.installManagementStudio();
}

void Pages::releaseRunLock() {
    Trace trace(log_, "TFrm_srvMain.Tab_UvodEnter");
    runLock_.ZruseniMrize();
}

void Pages::CreateTab_UvodzZemo() {
    Trace trace(log_, "TFrm_srvMain.CreateTab_UvodzZemo");
    // The problem text is cleared and the start allowed before each fill, so a failure from an
    // earlier fill does not linger once a later fill succeeds.
    zemoStartPage_.showConnectionProblem("");
    zemoStartPage_.allowStart(true);
    try {
        fillTab_UvodzZemo();
    } catch (const std::exception& e) {
        // The page connects by itself; without the connections there is nothing to show, and
        // the operator must learn why before starting anything. A run cannot start from here.
        if (!state_.ADC_master->connected()) state_.noteFailure(ExitLoginRefused, e.what());
        // A refused login is recorded only while the master connection is down. A failure after
        // the master opened leaves the exit state alone but still blocks the start.
        zemoStartPage_.allowStart(false);
        zemoStartPage_.showConnectionProblem("Připojení k databázi " + state_.configuredDatabase + " na serveru " +
                                             state_.FServer + " se nezdařilo, reinstalaci nelze spustit.");
        ui_.showMessage(kApplicationTitle, e.what(), Ui::MessageKind::error);
    }
}

void Pages::fillTab_UvodzZemo() {
    RunState& s = state_;
    // The order is master first, then the install database, then the target. The target is closed
    // before its connection string changes, because an earlier fill may have left it open.
    s.ADC_master->setConnectionString(credentials_.GetSQLMaster());
    s.ADC_master->open();

    choicePage_.hideServiceOptions();
    credentials_.connectInstallDatabase(catalogue::kInstallDatabase);

    s.target.ADC_data->close();
    s.target.ADC_data->setConnectionString(credentials_.Sestavuj(s.configuredDatabase));
    s.target.ADC_data->open();
    // FObnovainstal is set only after all three connections have opened; an exception above leaves
    // it unchanged.
    s.FObnovainstal = true;

    const std::string versionQuery = "select DATUMCOMPILACE  FROM REI_AKTMODULY WHERE SOUBOR = 'ZEMO.EXE'";
    // The same query reads the new version from the install database and the current one from the
    // target.
    const std::string newVersion = sql_._SQLText(*s.ADC_INSTAL, versionQuery);
    const std::string currentVersion = sql_._SQLText(*s.target.ADC_data, versionQuery);
    ZemoStartFacts facts;
    facts.database = s.configuredDatabase;
    facts.newVersion = newVersion;
    facts.currentVersion = currentVersion;
    facts.company = sql_._SQLText(*s.target.ADC_data, "select NAZEV from C09501I");
    facts.newVersionDate = stampDate(newVersion);
    facts.currentVersionDate = stampDate(currentVersion);
    zemoStartPage_.showFacts(facts);
    // A stamp "abcdefgh" gives "abcdefgh ze dne gh.ef.abcd". Before the first successful fill, the
    // member's initial value " ze dne " is returned.
    zemoStartVersion_ = newVersion + " ze dne " + stampDate(newVersion);

    s.FStringVerze = {";" + newVersion};
    // The target is closed again once its facts are read. The plan then holds just the configured
    // database, which the run page shows.
    s.target.ADC_data->close();
    plan_.databases = {s.configuredDatabase};
    runPage_.showPlannedDatabases(plan_.databases);
}

void Pages::DisableAllButtons() {
    Trace trace(log_, "TFrm_srvMain.DisableAllButtons");
    startPage_.enableActions(false);
    // All three kits are disabled whether their setup programs are present or not.
    for (const Kit kit : {Kit::client, Kit::sqlExpress, Kit::managementStudio}) startPage_.enableKit(kit, false);
}

void Pages::EnableAllButtons() {
    Trace trace(log_, "TFrm_srvMain.EnableAllButtons");
    startPage_.enableActions(true);
    // The kits come back through offerKits, so a kit whose setup program is missing stays
    // disabled.
    offerKits();
}

void Pages::offerKits() {
    for (const Kit kit : {Kit::client, Kit::sqlExpress, Kit::managementStudio})
        startPage_.enableKit(kit, sqlServer_.kitPresent(kit));
}

void Pages::SetProgressBar(const std::string& bar, const std::string& label, const std::string& control) {
    Trace trace(log_, "TFrm_srvMain.SetProgressBar");
    ui_.layOverProgressBar(bar, label, control);
    ui_.setVisible(control, true);
}

void Pages::showLog() {
    Trace trace(log_, "TFrm_srvMain.LL_LogClick");
    const Log::LogText log = log_.readCurrentLog();
    // A log that cannot be read shows its error in a message box instead of opening the viewer.
    if (!log.read) {
        ui_.showMessage(kApplicationTitle, log.error);
        return;
    }
    ui_.showLogViewer(log.text);
}

}  // namespace vz
