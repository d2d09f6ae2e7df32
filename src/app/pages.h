#pragma once
#include <functional>
#include <string>

#include "run/run_plan.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class PageStack;
class RunPage;
class StartPage;
class ZemoStartPage;
class ChoicePage;
class UsersPage;
class SqlHelpers;
class Credentials;
class RunLock;
class ConnectedUsers;
class SqlServerInstallation;

// The wizard pages of the main window: moving between them, the start page of the
// "/ZEMOSTART" mode (which plans that mode's run: its one database), the buttons of the start
// page and the log viewer.
class Pages {
public:
    Pages(RunState& state, Log& log, Ui& ui, PageStack& pages, RunPage& runPage, StartPage& startPage,
          ZemoStartPage& zemoStartPage, ChoicePage& choicePage, UsersPage& usersPage, SqlHelpers& sql, Credentials& credentials, RunLock& runLock,
          RunPlan& plan, ConnectedUsers& users,
          SqlServerInstallation& sqlServer);

    // "Zpět" on the run page: back to the choice page.
    void backToChoicePage();
    // "Pokračovat" on the users page: the run page, shown before the run starts...
    void enterRunPage();
    // ...and its "Reinstalace" button, used up once the run has started.
    void closeRunButton();
    // "Zpět" on the users page opened from the ZEMO start page.
    void backToZemoStartPage();
    // "Zrušit reinstalaci" on the ZEMO start page: ends the program.
    void cancelReinstallation();
    // "Přihlášený uživatelé v ZEMO" on the ZEMO start page: the users page, whose
    // "Pokračovat" leads back there.
    void showUsersFromZemoStart();
    // "SQL Express" on the start page: the installation, its instance's login taken, and the
    // start page again once it is in.
    void installSqlExpress();
    // "Management Studio" on the start page.
    void installManagementStudio();
    // The start page is entered: the run lock of this program is released.
    void releaseRunLock();
    // Fills the ZEMO start page and connects the three connections of that mode.
    void CreateTab_UvodzZemo();
    // The action buttons of the start page, while an installation runs; a kit's button is usable
    // only while the kit's setup program is there.
    void DisableAllButtons();
    void EnableAllButtons();
    // The kits' buttons usable as far as their setup programs are there.
    void offerKits();
    // Lays a label and a button over a progress bar.
    void SetProgressBar(const std::string& bar, const std::string& label, const std::string& control);
    // "Zobrazit log": the current log in the viewer.
    void showLog();
    // The new version as the "/ZEMOSTART" start page shows it: stamp and date.
    std::string zemoStartVersion() const { return zemoStartVersion_; }

private:
    void fillTab_UvodzZemo();

    RunState& state_;
    Log& log_;
    Ui& ui_;
    PageStack& pages_;
    RunPage& runPage_;
    StartPage& startPage_;
    ZemoStartPage& zemoStartPage_;
    ChoicePage& choicePage_;
    UsersPage& usersPage_;
    SqlHelpers& sql_;
    RunPlan& plan_;
    Credentials& credentials_;
    RunLock& runLock_;
    ConnectedUsers& users_;
    SqlServerInstallation& sqlServer_;
    std::string zemoStartVersion_ = " ze dne ";
};

// "yyyymmdd..." -> "dd.mm.yyyy" (characters 7-8, 5-6 and 1-4 of a version stamp).
std::string stampDate(const std::string& stamp);

}  // namespace vz
