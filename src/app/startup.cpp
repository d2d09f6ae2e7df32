#include "app/startup.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/command_line_request.h"
#include "app/database_catalogue.h"
#include "app/pages.h"
#include "app/preview_workflow.h"
#include "app/reinstall_workflow.h"
#include "admin/new_database.h"
#include "app/run_end.h"
#include "constraints/column_indexes.h"
#include "db/errors.h"
#include "platform/os.h"
#include "run/install_database_name.h"
#include "support/page_stack.h"
#include "run/progress.h"
#include "run/selection.h"
#include "support/run_page.h"
#include "support/choice_page.h"
#include "support/side_panel.h"
#include "support/start_page.h"
#include "run/run_state.h"
#include "run/run_stop.h"
#include "session/credentials.h"
#include "session/server_checks.h"
#include "setup/environment.h"
#include "support/file_utils.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/text_encoding.h"
#include "support/text_utils.h"
#include "support/ui_port.h"
#include "platform/private_folder.h"

namespace vz {
namespace fs = std::filesystem;

namespace {

// 1-based position of `what` in `text`, 0 when absent.
long positionOf(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

}  // namespace

StartParameters startParametersOf(const std::vector<std::string>& parameters) {
    StartParameters start;
    if (parameters.empty()) return start;
    const std::string first = upperAscii(parameters[0]);
    if (first == "/AUTO") start.mode = RunMode::autoStart;
    if (first == "/ZEMOSTART") start.mode = RunMode::zemoStart;
    if (first == "/SLUZBASTART") start.mode = RunMode::sluzbaStart;
    if (first == "/NOVADATABAZE") start.mode = RunMode::newDatabase;
    if (first == "/NAHLED") start.mode = RunMode::preview;
    const bool hasPassword = start.mode == RunMode::zemoStart || start.mode == RunMode::sluzbaStart;
    start.passwordGiven = hasPassword && parameters.size() > 1;
    if (start.passwordGiven) start.password = parameters[1];
    if (start.mode == RunMode::newDatabase && parameters.size() > 1) start.databaseName = parameters[1];
    return start;
}

int programExitStatus(const RunState& s) { return s.mode.exitStatusTellsOutcome() ? s.exitCode : 0; }

std::string kitVersionText(const std::vector<std::string>& lines, const std::string& databazeInstal) {
    std::string t;
    for (const auto& line : lines) t += line + "\r\n";
    const long p = positionOf(t, "v:");
    if (p == 0) return {};
    const std::string suffix = upperAscii(databazeInstal).find("SEMINAR") != std::string::npos ? " S" : " V";
    const long q = positionOf(t, "; ");
    const std::string r = copyOf(t, q + 2, static_cast<long>(t.size()));
    const long s = positionOf(t, ";");
    const std::string v = copyOf(t, p, s - 1 - p);
    const std::string d = r + " " + suffix;
    return v + " " + copyOf(d, 7, 2) + "." + copyOf(d, 5, 2) + "." + copyOf(d, 1, 4) + " " + copyOf(d, 9, 2) + ":" +
           copyOf(d, 11, 2) + suffix;
}

Startup::Startup(RunState& state, Log& log, const Settings& settings, Ui& ui, PageStack& shownPage, RunPage& runPage,
                 SidePanel& panel, StartPage& startPage, ChoicePage& choicePage, Selection& selection, Os& os,
                 Progress& progress, fs::path executable, Credentials& credentials, Pages& pages,
                 ServerChecks& serverChecks, DatabaseCatalogue& catalogue, Environment& environment,
                 ColumnIndexes& columnIndexes, const UnattendedRuns& runs)
    : state_(state), log_(log), settings_(settings), ui_(ui), shownPage_(shownPage), runPage_(runPage), panel_(panel),
      startPage_(startPage), choicePage_(choicePage), selection_(selection), os_(os), progress_(progress),
      executable_(std::move(executable)),
      credentials_(credentials),
      pages_(pages),
      serverChecks_(serverChecks),
      catalogue_(catalogue),
      environment_(environment),
      columnIndexes_(columnIndexes),
      runs_(runs) {}

void Startup::initialize(const std::vector<std::string>& parameters, const std::string& buildStamp) {
    RunState& s = state_;
    // It follows from the executable's path alone and must be set before the first log line.
    s.FTemp = utf8Of(programFolder());
    log_.setMainLogFolder(programFolder());
    // Said into the log of the start that never ended, before it is folded.
    noteUnfinishedEarlier(programFolder(), log_);
    // Whatever report lies beside the log from now on tells of this run.
    const std::string notRemoved = RunReport::removeEarlier(programFolder());
    startRefused_ = false;

    Trace trace(log_, "TFrm_srvMain.FormCreate");
    // The mode follows from the parameters alone. An interactive start checks the driver now,
    // with its boxes; an unattended one only after its configuration, and without any box.
    takeMode(startParametersOf(parameters).mode);
    s.SQLProvider = "Provider=SQLOLEDB.1;";
    if (s.mode.is(RunMode::interactive)) {
        try {
            serverChecks_.DriverCheck();
        } catch (const std::exception& e) {
            showDriverMissing(e.what());
        }
    }

    panel_.showServer("", "");
    choicePage_.showDatabase("");
    choicePage_.showLevel("");
    s.FObnovainstal = false;
    columnIndexes_.forgetDroppedIndexes();
    pages_.SetProgressBar("PBMSInstall", "LMSInstall", "BMSInstall");
    pages_.SetProgressBar("PBSQLInstall", "LSQLInstall", "B_SQLExpress");
    environment_.Je64Bit();
    environment_.Je64BitOS();
    s.FSeznamDBZemo.clear();
    choicePage_.clearServiceLocation();
    environment_.MSIVer();
    s.FBylaChyba = false;
    s.FBylaChybaText.clear();
    environment_.showWindowsName();
    panel_.showComputer(os_.computerName());
    environment_.PowerShell();
    runPage_.showDatabase("");
    runPage_.showStatus("");
    enterProgramFolder(false);

    s.FStringVerze.clear();
    std::error_code ec;
    if (fs::exists(programFolder() / "verze.txt", ec)) {
        // An unreadable version file is treated as a missing one: the version is only shown.
        std::string why;
        if (auto lines = readTextLines(programFolder() / "verze.txt", why))
            s.FStringVerze = std::move(*lines);
        else
            log_.line("Soubor verze.txt nelze přečíst: " + why);
    }
    const std::string kitVersion = getRverze();
    if (!kitVersion.empty())
        startPage_.showKitVersion("Verze reinstalace " + kitVersion);
    else
        startPage_.hideKitVersion();

    prepareWorkFolder();
    enterProgramFolder(true);
    panel_.showLogFolder(s.FTemp);

    log_.setAsideFullCumulativeLog(settings_.logMaxMegabytes);
    log_.PripojLog();
    log_.line("Nová Instalace (vurazavur.exe)");
    for (int i = 0; i < 5; ++i) log_.line("");
    log_.line("Verze VURAZAVUR " + buildStamp);
    log_.line(startLine(parameters));
    if (!notRemoved.empty()) log_.line("Soubor vurazavur-run.json předchozího běhu nelze odstranit: " + notRemoved);

    s.ADC_master->close();
    s.ADC_INSTAL->close();
    s.target.ADC_data->close();

    takeRunMode(parameters);
    s.runReport.start(s.mode.reportName(), s.FServer);
    // A run killed from now on leaves a report that says it never ended.
    writeRunningReport(s, log_);
    if (const std::string problem = unattendedStartProblem(); !problem.empty()) {
        refuseStart(problem);
        return;
    }
    if (!s.mode.is(RunMode::interactive)) {
        // Nobody answers a box: a missing current driver is logged and the best installed one
        // used; with no driver at all the start is refused at once.
        try {
            serverChecks_.DriverCheck();
        } catch (const std::exception& e) {
            refuseStart(e.what());
            return;
        }
    }
    if (!log_.writeFailure().empty()) showUnwritableFolder();
    s.FBezVlakna = settings_.bezVlakna;
    selection_.setErrorMode(log_.errorsGoToLogOnly() ? ErrorMode::logOnly : ErrorMode::boxes);
    progress_.followErrorChoice();

    s.FBackupINI = settings_.backup;
    s.FNeSluzbaini = settings_.neSluzba;
    choicePage_.showBackup(s.FBackupINI);

    if (s.mode.is(RunMode::zemoStart)) {
        shownPage_.show(Page::zemoStart);
        pages_.CreateTab_UvodzZemo();
    } else {
        shownPage_.show(Page::start);
    }
    environment_.netframework351SP1();
    environment_.showInstallations();
    pages_.offerKits();
    // The start page offers the installations at start-up; outside Windows the panel still tells
    // what the computer is, without them.
    panel_.showComputerFacts(true);
}

void Startup::takeMode(RunMode mode) { state_.mode = CurrentRunMode(mode); }

void Startup::takeRunMode(const std::vector<std::string>& parameters) {
    RunState& s = state_;
    const StartParameters start = startParametersOf(parameters);
    takeMode(start.mode);
    s.newDatabaseName = start.databaseName;
    if (start.mode == RunMode::interactive) {
        log_.sendErrorsToLogOnly(false);
        return;
    }
    std::string user;
    std::string password = start.password;
    if (start.mode == RunMode::autoStart || start.mode == RunMode::newDatabase || start.mode == RunMode::preview) {
        user = settings_.autostartUser;
        password = settings_.autostartPassword;
    } else if (start.mode == RunMode::zemoStart) {
        user = settings_.autostartUser;
    } else {
        user = settings_.sqlUser;
        s.FNAZEVINSTAL = catalogue::kInstallDatabase;
    }
    // The account the program runs under logs in: no name and no password is read or kept.
    const bool windowsAccount = settings_.windowsAuthentication;
    s.FInstal_user = windowsAccount ? 2 : 0;
    if (windowsAccount) {
        user.clear();
        password.clear();
    } else if (password.empty() && !start.passwordGiven) {
        // Neither the command line nor the configuration holds it: the environment may.
        password = os_.environmentVariable(kPasswordVariable).value_or("");
    }
    // The server and the login first: setPassword composes the master string from them.
    s.FServer = settings_.server;
    s.FUser = user;
    credentials_.setJmeno(user);
    log_.addSecret(password);
    credentials_.setPassword(password);
    s.configuredDatabase = settings_.reiDatabaze;
    log_.sendErrorsToLogOnly(true);
}

std::string Startup::unattendedStartProblem() const {
    const RunState& s = state_;
    const RunMode mode = s.mode.start();
    if (mode == RunMode::interactive) return {};
    if (const std::string failure = log_.writeFailure(); !failure.empty()) return failure;
    if (const std::string unreadable = configurationUnreadable(); !unreadable.empty()) return unreadable;
    if (trimmed(s.FServer).empty()) return "V souboru vurazavur.ini chybí název SQL serveru (klíč SERVER v sekci SQL)";
    const bool reinstallsConfigured =
        mode == RunMode::autoStart || mode == RunMode::sluzbaStart || mode == RunMode::preview;
    if (reinstallsConfigured && trimmed(s.configuredDatabase).empty())
        return "V souboru vurazavur.ini chybí název databáze (klíč Rei_DATABAZE v sekci SQL)";
    if (mode == RunMode::newDatabase && trimmed(s.newDatabaseName).empty())
        return "Chybí název nové databáze: vurazavur /NOVADATABAZE název";
    if (trimmed(s.FUser).empty() && s.FInstal_user != 2)
        return mode == RunMode::sluzbaStart
                   ? "V souboru vurazavur.ini chybí přihlašovací jméno (klíč USER v sekci SQL)"
                   : "V souboru vurazavur.ini chybí přihlašovací jméno (klíč USER v sekci AUTOSTART)";
    return {};
}

std::string Startup::configurationUnreadable() const {
    const fs::path file = pathFromUtf8(settings_.file);
    std::error_code ec;
    if (!fs::exists(file, ec)) return "Soubor " + settings_.file + " nebyl nalezen";
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in || fs::is_directory(file, ec)) {
        const std::error_code why(errno != 0 ? errno : EACCES, std::generic_category());
        return "Soubor " + settings_.file + " nelze přečíst: " + why.message();
    }
    return {};
}

void Startup::showUnwritableFolder() {
    ui_.showMessage(kApplicationTitle,
                    "Do složky " + utf8Of(programFolder()) + " nelze zapisovat, a program proto nemůže vést svůj log.\r\n"
                    "Zkopírujte složku programu tam, kam smíte zapisovat (například do Dokumentů), a spusťte "
                    "program odtud, nebo požádejte správce počítače o právo zápisu do této složky.\r\n"
                    "Program ukončíte tlačítkem Konec instalace.",
                    Ui::MessageKind::error);
}

void Startup::refuseStart(const std::string& reason) {
    log_.line("Nic se nespustí: " + reason);
    std::cerr << log_.masked(reason) << std::endl;
    state_.noteFailure(ExitStartRefused, reason);
    startRefused_ = true;
}

// The names as SQL Server's setup gives its services their own SIDs ("Configure Windows service
// accounts and permissions", SQL Server docs: NT SERVICE\MSSQLSERVER, NT SERVICE\MSSQL$InstanceName);
// the service's token carries that SID whatever account it runs under.
std::optional<std::string> localSqlServiceName(const std::string& server, const std::string& computer) {
    std::string name = upperAscii(trimmed(server));
    for (const char* protocol : {"TCP:", "NP:", "LPC:"})
        if (name.rfind(protocol, 0) == 0) name.erase(0, std::string(protocol).size());
    if (const auto comma = name.find(','); comma != std::string::npos) name.erase(comma);
    const auto slash = name.find('\\');
    const std::string host = trimmed(name.substr(0, slash));
    const std::string instance = slash == std::string::npos ? std::string() : trimmed(name.substr(slash + 1));
    const bool here = host == "." || host == "(LOCAL)" || host == "LOCALHOST" || host == "127.0.0.1" ||
                      host == "::1" || (!host.empty() && host == upperAscii(trimmed(computer)));
    if (!here) return std::nullopt;
    return instance.empty() || instance == "MSSQLSERVER" ? std::string("MSSQLSERVER") : "MSSQL$" + instance;
}

void Startup::prepareWorkFolder() {
    RunState& s = state_;
#ifdef _WIN32
    // Nobody else may control where kits are unpacked and packages started from; the server of
    // this computer reads the backups unpacked there under its service's own account.
    std::vector<std::string> readers;
    if (const auto service = localSqlServiceName(settings_.server, os_.computerName()))
        if (std::string sid = serviceSid(*service); !sid.empty()) readers.push_back(std::move(sid));
    s.FTemp2.clear();
    for (const auto& [folder, folderReaders] : {std::pair<std::string, std::vector<std::string>>{kProgramRoot, {}},
                                                {kWorkFolder, readers}}) {
        // A folder somebody else controls is not used: its users then stop with their own message.
        if (const std::string refused = preparePrivateFolder(pathFromUtf8(folder), folderReaders); !refused.empty()) {
            log_.line("Pracovní složku " + folder + " nelze použít: " + refused);
            return;
        }
    }
    s.FTemp2 = kWorkFolder;
#else
    const std::string configured = settings_.workFolder;
    const fs::path folder = configured.empty() ? defaultWorkFolder() : pathFromUtf8(configured);
    // A folder somebody else controls is not used: its users then stop with their own message.
    const std::string refused = preparePrivateFolder(folder);
    s.FTemp2 = refused.empty() ? utf8Of(folder) : std::string();
    if (!refused.empty()) log_.line("Pracovní složku " + utf8Of(folder) + " nelze použít: " + refused);
#endif
}

void Startup::enterProgramFolder(bool networkForm) {
    std::error_code ec;
    fs::path folder = programFolder();
    // Relative names must keep working for programs started later under another logon,
    // which do not see this session's mapped drives.
    if (networkForm) folder = pathFromUtf8(os_.universalName(utf8Of(folder)));
    fs::current_path(folder, ec);
}

std::string Startup::getRverze() {
    Trace trace(log_, "TFrm_srvMain.getRverze");
    if (state_.mode.is(RunMode::zemoStart)) return pages_.zemoStartVersion();
    return kitVersionText(state_.FStringVerze, settings_.databazeInstal);
}

void Startup::Loaded() {
    Trace trace(log_, "TFrm_srvMain.Loaded");
    RunState& s = state_;
    const auto held = credentials_.holdConnections();
    // Qt builds the window in code; there is no stored layout to read here.
    s.ADC_master->close();
    s.ADC_INSTAL->close();
    s.target.ADC_data->close();
}

void Startup::postUnattendedStart() {
    Trace trace(log_, "TFrm_srvMain.FormActivate");
    // A refused start ends without its window: nothing is offered or started.
    if (startRefused_) return;
    // The driver's installation waits for the window: its download shows in the download window.
    if (serverChecks_.claimDriverOffer())
        ui_.post("instalace ovladače pro připojení k SQL serveru", [this] { offerDriver(); });
    if (state_.mode.claimSelfStart()) ui_.post(unattendedOperationName(), [this] { Start(); });
}

std::string Startup::unattendedOperationName() const {
    if (state_.mode.is(RunMode::newDatabase)) return "příprava nové databáze";
    if (state_.mode.is(RunMode::preview)) return "náhled změn";
    return "reinstalace databáze";
}

void Startup::offerDriver() {
    try {
        serverChecks_.offerDriverInstallation();
    } catch (const std::exception& e) {
        showDriverMissing(e.what());
    }
}

void Startup::showDriverMissing(const std::string& cause) {
    ui_.showMessage(kApplicationTitle, "Není nainstalovaný MSOLEDB \r\nPříčina: " + cause);
}

void Startup::Start() {
    Trace trace(log_, "TFrm_srvMain.Start");
    try {
        startUnattended();
    } catch (const db::ConnectionLostError& e) {
        // Nothing more can be done without the server; the scheduler learns why from the status.
        const std::string reason = RunStop::connectionLostReason(e.statement());
        log_.line(reason);
        state_.noteFailure(ExitRunFailed, reason);
        ui_.setCursor(Ui::Cursor::Default);
        ui_.closeMainWindow();
    }
}

void Startup::startUnattended() {
    if (state_.mode.is(RunMode::newDatabase)) {
        runs_.newDatabase.runUnattended();
        return;
    }
    // A refused login or lock ends the run here, with its exit status noted: there is nobody to
    // start it again.
    if (!catalogue_.listDatabases()) {
        ui_.closeMainWindow();
        return;
    }
    if (state_.mode.is(RunMode::preview)) {
        runs_.preview.runUnattended();
        return;
    }
    runs_.reinstallation.startReinstallation();
}

void Startup::foldLog() {
    Trace trace(log_, "TFrm_srvMain.FormClose");
    writeRunReport(state_, log_);
    log_.line(exitLine(runEndOf(state_)));
    log_.PripojLog();
}

void Startup::clearLists() {
    Trace trace(log_, "TFrm_srvMain.FormDestroy");
    RunState& s = state_;
    s.FStringVerze.clear();
    s.FSeznamDBZemo.clear();
    columnIndexes_.forgetDroppedIndexes();
}

void Startup::quitFromChoicePage() {
    Trace trace(log_, "TFrm_srvMain.B_KonecClick");
    ui_.closeMainWindow();
}

void Startup::quitFromStartPage() {
    Trace trace(log_, "TFrm_srvMain.Button5Click");
    ui_.closeMainWindow();
}

}  // namespace vz
