#pragma once
#include <filesystem>

#include "app/installer_parts.h"
#include "app/window_commands.h"

namespace vz {

class Ui;
class Os;
namespace db { struct OdbcOptions; }
namespace test { struct InstallerAccess; }

// The connections' driver and encryption as the settings give them (section SQL, keys
// ODBCDRIVER, ENCRYPT and TRUSTSERVERCERTIFICATE).
db::OdbcOptions odbcOptionsOf(const Settings& settings);

// The composition root: builds the run state and every subsystem and keeps them to itself. The
// window (or a test) supplies the Ui, the Os and the connection kind, and reaches the core only
// through the `WindowCommands` it implements.
class Installer : public WindowCommands {
public:
    Installer(const std::filesystem::path& executable, const Settings& settings, Ui& ui, Os& os,
              db::ConnectionFactory& connections);
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

private:
    friend struct test::InstallerAccess;

    UiCallQueue& callQueue() override;
    void startUp(const std::vector<std::string>& parameters, const std::string& buildStamp) override;
    bool startRefused() const override;
    void postUnattendedStart() override;
    void foldLog() override;
    void clearLists() override;
    int exitStatus() const override;
    void releaseRunLock() override;
    void logEscapedFailure(const std::string& text) override;
    void logOwnBox(const std::string& caption, const std::string& text) override;
    void logToolkitMessage(const std::string& text) override;

    void setInteractiveLogin(std::function<bool()> login) override;
    LoginDialog loginDialog() override;

    void listDatabases() override;
    void quitFromStartPage() override;
    void createDemoDatabase() override;
    void createProductionDatabase() override;
    void installSqlExpress() override;
    void installManagementStudio() override;
    void installClient() override;

    void takeDatabaseChoice(const DatabaseChoice& choice) override;
    void showCurrentDatabase() override;
    void raiseShownDatabaseLevel(const std::string& database) override;
    void keepBackupChoice(bool backup) override;
    void keepServiceChoice(bool install) override;
    void keepServiceFolder(const std::string& folder) override;
    void installOrRemoveService() override;
    void refillSelectedDatabases() override;
    void previewCurrentDatabase() override;
    void startReinstallation() override;
    void quitFromChoicePage() override;

    void refreshSessions() override;
    void endSelectedSessions() override;
    void sendMessageToUsers() override;
    void quitFromUsersPage() override;
    void continueToRun() override;
    void backToZemoStartPage() override;

    void reinstallDatabases() override;
    void backToChoicePage() override;
    void showLog() override;
    void takeErrorMode(ErrorMode mode) override;

    void cancelReinstallation() override;
    void showUsersFromZemoStart() override;
    void openChangesPage() override;

    InstallerParts parts_;
};

}  // namespace vz
