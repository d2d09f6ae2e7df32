/*
 * Forwards every WindowCommands call to one member of the InstallerParts it owns, so the window
 * never holds a subsystem itself. All the parts share one run state, log and settings, built once
 * in the constructor from the executable path, settings, Ui, Os and connection factory. startUp
 * must come first: it runs Loaded and then initialize on the startup part. The other methods can
 * follow in any order the window's pages allow.
 */
#include "app/installer.h"

#include "app/run_planning.h"
#include "db/odbc_connection.h"
#include "support/settings.h"

namespace vz {

// Aggregate initialisation follows member order, so the two flags must stay in the order of the
// nested options' members.
db::OdbcOptions odbcOptionsOf(const Settings& settings) {
    return {settings.odbcDriver, {settings.encryptionOff, settings.trustServerCertificate}};
}

// Builds every part at once; the Ui, Os and connection factory must outlive the Installer.
Installer::Installer(const std::filesystem::path& executable, const Settings& settings, Ui& ui, Os& os,
                     db::ConnectionFactory& connections)
    : parts_(executable, settings, ui, os, connections) {}

// The queue belongs to parts_ and lives exactly as long as the Installer.
UiCallQueue& Installer::callQueue() { return parts_.calls; }

void Installer::startUp(const std::vector<std::string>& parameters, const std::string& buildStamp) {
    // Loaded runs before initialize reads the parameters and build stamp.
    parts_.startup.Loaded();
    parts_.startup.initialize(parameters, buildStamp);
}

bool Installer::startRefused() const { return parts_.startup.startRefused(); }
void Installer::postUnattendedStart() { parts_.startup.postUnattendedStart(); }

void Installer::foldLog() { parts_.startup.foldLog(); }
void Installer::clearLists() { parts_.startup.clearLists(); }
// The status is computed from the run state on each call; no separate copy is kept.
int Installer::exitStatus() const { return programExitStatus(parts_.state); }
void Installer::releaseRunLock() { parts_.pages.releaseRunLock(); }
void Installer::logEscapedFailure(const std::string& text) { parts_.log.line(text); }
// Toolkit messages go to the run log at trace priority, marked with "Qt: ".
void Installer::logToolkitMessage(const std::string& text) { parts_.log.line("Qt: " + text, LogPriority::trace); }
void Installer::logOwnBox(const std::string& caption, const std::string& text) { parts_.window.logMessage(caption, text); }

// The function is moved into the credentials part, which calls it for an interactive login.
void Installer::setInteractiveLogin(std::function<bool()> login) { parts_.credentials.interactiveLogin = std::move(login); }
// A new dialog is built on each call from the shared state, log, settings, window and credentials.
LoginDialog Installer::loginDialog() {
    return LoginDialog(parts_.state, parts_.log, parts_.settings, parts_.window, parts_.credentials);
}

// The boolean is dropped; the listing records a refusal such as the run lock's in the run state,
// where exitStatus reads it.
void Installer::listDatabases() { parts_.catalogue.listDatabases(); }
void Installer::quitFromStartPage() { parts_.startup.quitFromStartPage(); }
void Installer::createDemoDatabase() { parts_.newDatabase.createDemoDatabase(); }
void Installer::createProductionDatabase() { parts_.newDatabase.createProductionDatabase(); }
void Installer::installSqlExpress() { parts_.pages.installSqlExpress(); }
void Installer::installManagementStudio() { parts_.pages.installManagementStudio(); }
void Installer::installClient() { parts_.sqlServerInstallation.installClient(); }

void Installer::takeDatabaseChoice(const DatabaseChoice& choice) { parts_.selection.takeDatabaseChoice(choice); }
void Installer::showCurrentDatabase() { parts_.catalogue.showCurrentDatabase(); }
void Installer::raiseShownDatabaseLevel(const std::string& database) {
    // The side panel is refilled only when the raise reports success, so it then shows the new
    // level.
    if (parts_.compatibilityLevel.raiseShownDatabaseLevel(database)) parts_.catalogue.showCurrentDatabase();
}
void Installer::keepBackupChoice(bool backup) { parts_.backup.keepBackupChoice(backup); }
void Installer::keepServiceChoice(bool install) { parts_.catalogue.keepServiceChoice(install); }
void Installer::keepServiceFolder(const std::string& folder) { parts_.catalogue.keepServiceFolder(folder); }
void Installer::installOrRemoveService() { parts_.service.installOrRemoveService(); }
// The plan holds the databases marked at the moment of the call.
void Installer::refillSelectedDatabases() { parts_.templateTables.refillDatabases(RunPlan{parts_.selection.markedDatabases()}); }
void Installer::previewCurrentDatabase() { parts_.previewWorkflow.previewCurrentDatabase(); }
void Installer::startReinstallation() { parts_.workflow.startReinstallation(); }
void Installer::quitFromChoicePage() { parts_.startup.quitFromChoicePage(); }

void Installer::refreshSessions() { parts_.connectedUsers.refreshSessions(); }
void Installer::endSelectedSessions() { parts_.connectedUsers.endSelectedSessions(); }
void Installer::sendMessageToUsers() { parts_.connectedUsers.sendMessageToUsers(); }
void Installer::quitFromUsersPage() { parts_.connectedUsers.quitFromUsersPage(); }
void Installer::continueToRun() { parts_.workflow.continueToRun(); }
void Installer::backToZemoStartPage() { parts_.pages.backToZemoStartPage(); }

void Installer::reinstallDatabases() { parts_.workflow.reinstallDatabases(); }
void Installer::backToChoicePage() { parts_.pages.backToChoicePage(); }
void Installer::showLog() { parts_.pages.showLog(); }
void Installer::takeErrorMode(ErrorMode mode) { parts_.progress.takeErrorMode(mode); }

void Installer::cancelReinstallation() { parts_.pages.cancelReinstallation(); }
void Installer::showUsersFromZemoStart() { parts_.pages.showUsersFromZemoStart(); }
void Installer::openChangesPage() { parts_.changesPage.openChangesPage(); }

}  // namespace vz
