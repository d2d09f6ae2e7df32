#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/run_mode.h"

namespace vz {

class Log;
struct Settings;
class Ui;
class PageStack;
class Selection;
class RunPage;
class SidePanel;
class StartPage;
class ChoicePage;
class Os;
class Progress;
struct RunState;
class Credentials;
class DatabaseCatalogue;
class Environment;
class Pages;
class ReinstallWorkflow;
class PreviewWorkflow;
class NewDatabase;
class ServerChecks;
class ColumnIndexes;

// What the command line asks for: the run mode by the first parameter, and the second.
struct StartParameters {
    RunMode mode = RunMode::interactive;
    std::string password;       // second parameter of "/ZEMOSTART" and "/SLUZBASTART"
    bool passwordGiven = false; // the second parameter is there (else `kPasswordVariable` is read)
    std::string databaseName;   // second parameter of "/NOVADATABAZE"
};

// The environment variable that holds the password of "/ZEMOSTART" and "/SLUZBASTART" when the
// command line gives none, so that it need not show in the list of processes.
inline constexpr char kPasswordVariable[] = "VURAZAVUR_HESLO";

// The first parameter, upper-cased, compared as a whole; anything else is the interactive mode.
StartParameters startParametersOf(const std::vector<std::string>& parameters);

// The program's exit status: the outcome of an unattended run (`RunState::exitCode`) for the
// schedulers that start it; 0 in the interactive mode.
int programExitStatus(const RunState& state);

// Windows: the program's folder and its work folder, where kits are unpacked and packages
// started from.
inline constexpr char kProgramRoot[] = "C:\\VELTAR";
inline constexpr char kWorkFolder[] = "C:\\VELTAR\\TEMP";

// The service of the SQL Server instance that `server` names ("SRV\\ZEMO", ".", "(local)",
// "tcp:SRV,1433") when it runs on this computer (named `computer`): "MSSQLSERVER" for the
// default instance, "MSSQL$" and the upper-cased name for a named one. Nothing for a server
// elsewhere or none.
std::optional<std::string> localSqlServiceName(const std::string& server, const std::string& computer);

// The kit version text from the lines of "verze.txt" (see Startup::getRverze); empty when
// the lines hold no "v:".
std::string kitVersionText(const std::vector<std::string>& lines, const std::string& databazeInstal);

// What an unattended start runs after the listing: the reinstallation (`startReinstallation`),
// or instead the preview of "/NAHLED"; "/NOVADATABAZE" creates its database without a listing.
struct UnattendedRuns {
    ReinstallWorkflow& reinstallation;
    PreviewWorkflow& preview;
    NewDatabase& newDatabase;
};

// What happens from the program's entry until the main window is ready, the unattended start
// and the closing of the main window.
class Startup {
public:
    Startup(RunState& state, Log& log, const Settings& settings, Ui& ui, PageStack& shownPage, RunPage& runPage,
            SidePanel& panel, StartPage& startPage, ChoicePage& choicePage, Selection& selection, Os& os,
            Progress& progress, std::filesystem::path executable, Credentials& credentials, Pages& pages,
            ServerChecks& serverChecks, DatabaseCatalogue& catalogue, Environment& environment,
            ColumnIndexes& columnIndexes, const UnattendedRuns& runs);


    // The start-up sequence; `parameters` are the command-line parameters after the program
    // name, `buildStamp` is "DATECOMPILE:" + twelve digits of the build time.
    void initialize(const std::vector<std::string>& parameters, const std::string& buildStamp);
    // The window's stored layout is loaded: no connection may open meanwhile.
    void Loaded();
    // An unattended start that cannot work attempted nothing: the program ends at once, without
    // its window, with the exit status noted (the reason is in the log and on standard error).
    bool startRefused() const { return startRefused_; }
    // The window was activated: posts the driver's installation left to offer, then the
    // unattended start, each once.
    void postUnattendedStart();
    // The posted offer of the driver's installation (the window is shown by now).
    void offerDriver();
    // The posted unattended start: lists the databases and starts the reinstallation. A lost
    // connection ends it with its reason and status 6.
    void Start();
    // The main window closes (or a refused start ends): writes the run report, folds the log.
    void foldLog();
    void clearLists();
    // "Konec" and "Konec instalace": close the main window.
    void quitFromChoicePage();
    void quitFromStartPage();

    // The version text of the installation kit.
    std::string getRverze();

    // The executable's folder (`FTemp`).
    std::filesystem::path programFolder() const { return executable_.parent_path(); }

private:
    void startUnattended();
    void takeRunMode(const std::vector<std::string>& parameters);
    // The start-up box of a missing driver, with its cause.
    void showDriverMissing(const std::string& cause);
    // An interactive start whose log cannot be written: the operator is told the folder and
    // what to do (an unattended start is refused instead).
    void showUnwritableFolder();
    // The run's mode, which decides whether a box waits for an operator; a new start-up
    // forgets a takeover and a posted start of the previous one.
    void takeMode(RunMode mode);
    // What keeps the unattended start from working, before anything is attempted: a log that
    // cannot be written, a key the mode needs; empty when nothing does.
    std::string unattendedStartProblem() const;
    // A configuration file that is missing or cannot be read, named by its full path; empty
    // when it can be read.
    std::string configurationUnreadable() const;
    // The unattended start as the operator is told of it when closing the window meanwhile.
    std::string unattendedOperationName() const;
    void refuseStart(const std::string& reason);
    void prepareWorkFolder();
    void enterProgramFolder(bool networkForm);

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    PageStack& shownPage_;
    RunPage& runPage_;
    SidePanel& panel_;
    StartPage& startPage_;
    ChoicePage& choicePage_;
    Selection& selection_;
    Os& os_;
    Progress& progress_;
    std::filesystem::path executable_;
    Credentials& credentials_;
    Pages& pages_;
    ServerChecks& serverChecks_;
    DatabaseCatalogue& catalogue_;
    Environment& environment_;
    ColumnIndexes& columnIndexes_;
    UnattendedRuns runs_;
    bool startRefused_ = false;
};

}  // namespace vz
