#pragma once
#include <functional>
#include <string>

#include "run/outcome.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class Selection;
class PageStack;
class RunPage;
class SidePanel;
class StartPage;
class Operator;
class Progress;
struct RunPlan;
class ReinstallRun;
class RunLock;
class ServerChecks;
class ConnectedUsers;
class Pages;
class MailReport;
class Credentials;

// The reinstallation as the operator sees it: the confirmation, the pages of the run, and what
// each outcome of the run's steps means for the pages, the messages and the exit status.
class ReinstallWorkflow {
public:
    // `kitVersion`: the version text of the installation kit, as the confirmation names it.
    ReinstallWorkflow(RunState& state, Log& log, Ui& ui, const Selection& selection, PageStack& shownPage, RunPage& runPage, SidePanel& panel,
                      StartPage& startPage, Operator& person, Progress& progress, RunPlan& plan,
                      ReinstallRun& run, RunLock& runLock, ServerChecks& checks,
                      ConnectedUsers& users, Pages& pages, MailReport& mail, Credentials& credentials,
                      std::function<std::string()> kitVersion)
        : state_(state), log_(log), ui_(ui), selection_(selection), shownPage_(shownPage), runPage_(runPage), panel_(panel),
          startPage_(startPage), person_(person), progress_(progress),
          plan_(plan),
          run_(run),
          runLock_(runLock),
          checks_(checks),
          users_(users),
          pages_(pages),
          mail_(mail),
          credentials_(credentials),
          kitVersion_(std::move(kitVersion)) {}
    ReinstallWorkflow(const ReinstallWorkflow&) = delete;
    ReinstallWorkflow& operator=(const ReinstallWorkflow&) = delete;

    // "Spustit reinstalaci": confirmation, the run list, the install database, the users.
    void startReinstallation();
    // Reinstalls every database of the plan, in order.
    void reinstallDatabases();
    // "Pokračovat" on the users page: the run page, the run, and the page's run button used up.
    void continueToRun();

private:
    void prepareRun();
    // The run's databases from the list of the choice page, shown on the run page; the
    // "/ZEMOSTART" start page has planned its own.
    void planRun();
    Outcome connectInstallDatabase();
    void installDatabaseStopped(const Outcome& outcome);
    void stopRun();
    void endUnattendedRun();
    void refuseRun(ExitStatus status, const std::string& reason);
    // `vurazavur-run.json` beside the log, with the exit status as it stands.
    void writeRunReport();

    RunState& state_;
    Log& log_;
    Ui& ui_;
    const Selection& selection_;
    PageStack& shownPage_;
    RunPage& runPage_;
    SidePanel& panel_;
    StartPage& startPage_;
    Operator& person_;
    Progress& progress_;
    RunPlan& plan_;
    ReinstallRun& run_;
    RunLock& runLock_;
    ServerChecks& checks_;
    ConnectedUsers& users_;
    Pages& pages_;
    MailReport& mail_;
    Credentials& credentials_;
    std::function<std::string()> kitVersion_;
};

}  // namespace vz
