#pragma once
#include <functional>
#include <string>
#include <vector>

#include "support/choice_page.h"
#include "support/run_page.h"
#include "session/login_dialog.h"

namespace vz {

class UiCallQueue;

// What the window asks of the core: one named operation for each thing an operator's action or
// the window's own life (start-up, activation, closing) needs. The handlers in ui/ reach the
// core only through this; `Installer` implements it over the parts it owns.
class WindowCommands {
public:
    virtual ~WindowCommands() = default;

    // ---- the program's life
    // The calls that the core's other threads queue for the window's thread.
    virtual UiCallQueue& callQueue() = 0;
    virtual void startUp(const std::vector<std::string>& parameters, const std::string& buildStamp) = 0;
    // The unattended start cannot work and attempted nothing: the program ends without its window.
    virtual bool startRefused() const = 0;
    virtual void postUnattendedStart() = 0;
    virtual void foldLog() = 0;
    virtual void clearLists() = 0;
    virtual int exitStatus() const = 0;
    virtual void releaseRunLock() = 0;
    // A failure that escaped an operation, into the log (the window shows it).
    virtual void logEscapedFailure(const std::string& text) = 0;
    // A box the window shows by itself (not asked for by core), logged as core's boxes are.
    virtual void logOwnBox(const std::string& caption, const std::string& text) = 0;
    // A message of the window toolkit itself (a warning of its platform), into the log's trace.
    virtual void logToolkitMessage(const std::string& text) = 0;

    // ---- the interactive login: `login` shows the dialog over `loginDialog()`'s logic
    virtual void setInteractiveLogin(std::function<bool()> login) = 0;
    virtual LoginDialog loginDialog() = 0;

    // ---- the start page
    virtual void listDatabases() = 0;
    virtual void quitFromStartPage() = 0;
    virtual void createDemoDatabase() = 0;
    virtual void createProductionDatabase() = 0;
    virtual void installSqlExpress() = 0;
    virtual void installManagementStudio() = 0;
    virtual void installClient() = 0;

    // ---- the choice page
    // The list of databases as the operator left it, reported on each change.
    virtual void takeDatabaseChoice(const DatabaseChoice& choice) = 0;
    virtual void showCurrentDatabase() = 0;
    // The level button of the panel that shows `database` (empty: none).
    virtual void raiseShownDatabaseLevel(const std::string& database) = 0;
    // The current database's options as the operator changed them.
    virtual void keepBackupChoice(bool backup) = 0;
    virtual void keepServiceChoice(bool install) = 0;
    virtual void keepServiceFolder(const std::string& folder) = 0;
    virtual void installOrRemoveService() = 0;
    virtual void refillSelectedDatabases() = 0;
    virtual void previewCurrentDatabase() = 0;
    virtual void startReinstallation() = 0;
    virtual void quitFromChoicePage() = 0;

    // ---- the connected users' page
    virtual void refreshSessions() = 0;
    virtual void endSelectedSessions() = 0;
    virtual void sendMessageToUsers() = 0;
    virtual void quitFromUsersPage() = 0;
    virtual void continueToRun() = 0;
    virtual void backToZemoStartPage() = 0;

    // ---- the run's page
    virtual void reinstallDatabases() = 0;
    virtual void backToChoicePage() = 0;
    virtual void showLog() = 0;
    // The operator chose how the run reports its errors.
    virtual void takeErrorMode(ErrorMode mode) = 0;

    // ---- the "/ZEMOSTART" start page
    virtual void cancelReinstallation() = 0;
    virtual void showUsersFromZemoStart() = 0;
    virtual void openChangesPage() = 0;
};

}  // namespace vz
