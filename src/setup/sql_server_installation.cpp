/*
 * Installs SQL Server Express, Management Studio and the client from packages under the temporary
 * folder state_.FTemp, installing the Windows prerequisites first. Instal2008 and
 * installManagementStudio chain checkMSIVersion, installNetFrameWork and installPowerShell, each
 * returning true early when the environment already reports its component, and stop at the first
 * false. runSetup then starts the kit's setup program and shows its progress on the start page.
 * Packages are started through runPackage, which waits and yields the exit code; packageSucceeded
 * and runSetup classify codes as done, restart needed or failed. After the server's setup,
 * takeNewInstance writes the fixed server and login into the shared run state.
 */
#include "setup/sql_server_installation.h"

#include <filesystem>
#include <system_error>

#include "platform/command_line.h"
#include "platform/os.h"
#include "platform/system_error_text.h"
#include "run/install_database_name.h"
#include "run/operator.h"
#include "run/run_state.h"
#include "setup/environment.h"
#include "setup/setup_exit.h"
#include "setup/system_program.h"
#include "support/file_utils.h"
#include "support/ini.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/ui_port.h"
#include "support/wait_cursor.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

// The server and login that takeNewInstance puts into the run state once the server's setup has
// succeeded.
const char kInstanceServer[] = ".\\veltar";
const char kInstanceLogin[] = "SA";

// One prerequisite package: its subfolder under FTemp, its file name, and whether it is started
// through the system's wusa.exe instead of being run directly.
struct Package {
    const char* folder;
    const char* file;
    bool viaWusa;
};

// By width, then Windows Vista, then the other 32-bit Windows.
const Package kWindowsInstaller[] = {{"vista_x64", "Windows6.0-KB942288-v2-x64.msu", true},
                                     {"vista_x86", "Windows6.0-KB942288-v2-x86.msu", true},
                                     {"XP_x86", "WindowsXP-KB942288-v3-x86.exe", false}};
// Indexed the same way as kWindowsInstaller, so checkMSIVersion and installPowerShell use the same
// selection by bitness and Windows version.
const Package kPowerShell[] = {{"vista_x64", "Windows6.0-KB928439-x64.msu", true},
                               {"vista_x86", "Windows6.0-KB928439-x86.msu", true},
                               {"XP_x86", "WindowsXP-KB926139-v2-x86-ENU.exe", false}};

// Any filesystem error, such as an unreadable folder, counts as absent instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(pathFromUtf8(path), ec);
}

// Strips one pair of quotes only when both ends have one: "a b" becomes a b, while "ab keeps its
// quote; a single quote character (size 1) is left as it is.
std::string withoutQuotes(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::string setupAdministratorPassword(const std::string& configurationFile) {
    return withoutQuotes(_ReadIni("OPTIONS", "SAPWD", configurationFile));
}

// Builds FTemp/folder/file and skips the folder level when it is empty: folder vista_x64 and file
// f.msu give FTemp/vista_x64/f.msu, an empty folder gives FTemp/f.msu.
std::string SqlServerInstallation::packagePath(const std::string& folder, const std::string& file) const {
    fs::path path = pathFromUtf8(state_.FTemp);
    if (!folder.empty()) path /= pathFromUtf8(folder);
    return utf8Of(path / pathFromUtf8(file));
}

// The server and studio kits are folders checked for their setup program inside; the client kit is
// a single file. The final return only covers a Kit value outside the listed cases.
bool SqlServerInstallation::kitPresent(Kit kit) const {
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    switch (kit) {
        case Kit::sqlExpress: return exists(packagePath({}, "SQLEXPRWT_x64_ENU") + sep + "Setup.exe");
        case Kit::managementStudio: return exists(packagePath({}, "ManagementStudio") + sep + "SSMS-Setup-ENU.exe");
        case Kit::client: return exists(packagePath({}, "INSTDISK.EXE"));
    }
    return false;
}

std::optional<int> SqlServerInstallation::runPackage(const std::string& file, bool viaWusa) {
    // The package runs with its own folder as the working folder.
    const std::string folder = utf8Of(pathFromUtf8(file).parent_path());
    Os::ProcessResult process;
    // The paths are quoted: a folder with blanks must not split them. wusa is the system's own.
    if (viaWusa)
        kwlib_._ExecProgP("", quoteArgument(systemProgram(os_, "wusa.exe")) + " " + quoteArgument(file), "", process,
                          true, folder);
    else
        kwlib_._ExecProgP(file, "", "", process, true, folder);
    // Nothing when the process never started; otherwise the raw exit code, left for the caller to
    // classify.
    if (!process.started) return std::nullopt;
    return process.exitCode;
}

bool SqlServerInstallation::packageSucceeded(const std::string& file, int exitCode, bool viaWusa) {
    // An update that is installed already or not needed here lets the installation go on.
    switch (viaWusa ? updateResultOf(exitCode) : setupResultOf(exitCode)) {
    case SetupResult::Done: return true;
    // A restart request is reported, but it still counts as success so the caller goes on.
    case SetupResult::RestartNeeded: person_.tell(kApplicationTitle, kRestartNeededText); return true;
    case SetupResult::Failed: break;
    }
    // The failure message names only the file's name, not its full path, together with the exit
    // code.
    person_.tell(kApplicationTitle, setupFailureText(utf8Of(pathFromUtf8(file).filename()), exitCode));
    return false;
}

bool SqlServerInstallation::checkMSIVersion() {
    Trace trace(log_, "TFrm_srvMain.checkMSIVersion");
    // Skipped entirely when environment_.FWin8() holds. Otherwise success is judged by the version
    // read again after the package runs, and the package's exit code is not used.
    if (environment_.FWin8()) return true;
    const std::string version = environment_.MSIVer();
    if (windowsInstallerIsCurrent(version)) return true;
    person_.tell(kApplicationTitle,
                     "Spouštím instalaci windows instaleru. SQL2017 požaduje verzi 4.5, nainstalovaná je verze " + version);
    const Os::WindowsVersion windows = os_.windowsVersion();
    // Any 64-bit system takes index 0, a 32-bit system of version 6.0 takes index 1, and every
    // other 32-bit system takes index 2; for example, 32-bit 5.1 gets the XP_x86 package.
    const Package& package = environment_.Je64BitOS()                     ? kWindowsInstaller[0]
                             : windows.major == 6 && windows.minor == 0 ? kWindowsInstaller[1]
                                                                          : kWindowsInstaller[2];
    const std::string path = packagePath(package.folder, package.file);
    if (!exists(path)) {
        // The cursor is reset before the message, so no busy cursor is left showing.
        ui_.setCursor(Ui::Cursor::Default);
        person_.tell(kApplicationTitle, "Nenalezen soubor " + path + ". Instalace přerušena");
        return false;
    }
    // Stops here only when the package could not be started.
    if (!runPackage(path, package.viaWusa)) return false;
    if (!windowsInstallerIsCurrent(environment_.MSIVer())) {
        person_.tell(kApplicationTitle, "Instalace microsoft installer se nezdarila. Instalace přerušena");
        return false;
    }
    return true;
}

bool SqlServerInstallation::installNetFrameWork() {
    Trace trace(log_, "TFrm_srvMain.installNetFrameWork");
    if (environment_.netframework351SP1()) return true;
    // The kit's file is looked for before its installation is announced.
    const std::string path = packagePath({}, "dotnetfx35.exe");
    if (!exists(path)) {
        ui_.setCursor(Ui::Cursor::Default);
        person_.tell(kApplicationTitle, "Nenalezen soubor dotnetfx35.exe. Instalace přerušena");
        return false;
    }
    person_.tell(kApplicationTitle, "Spouštím instalaci .netframework 3.51 SP1. SQL2017 požaduje tento software");
    if (!runPackage(path, false)) return false;
    // As with the installer version, success is detected again after the run rather than taken
    // from the exit code.
    if (!environment_.netframework351SP1()) {
        person_.tell(kApplicationTitle, "Instalace .netframework 3.51 SP1 se nezdarila. Instalace přerušena");
        return false;
    }
    return true;
}

bool SqlServerInstallation::installPowerShell() {
    Trace trace(log_, "TFrm_srvMain.installPowerShell");
    if (environment_.PowerShell()) return true;
    person_.tell(kApplicationTitle, "Spouštím instalaci Windows PowerShell 1.0. SQL2017 požaduje tento software");
    const Os::WindowsVersion windows = os_.windowsVersion();
    const Package& package = environment_.Je64BitOS()                     ? kPowerShell[0]
                             : windows.major == 6 && windows.minor == 0 ? kPowerShell[1]
                                                                          : kPowerShell[2];
    const std::string path = packagePath(package.folder, package.file);
    if (!exists(path)) {
        ui_.setCursor(Ui::Cursor::Default);
        person_.tell(kApplicationTitle, "Nenalezen soubor " + path + ". Instalace přerušena");
        return false;
    }
    // Not detected again afterwards: the exit code is what tells.
    const std::optional<int> exitCode = runPackage(path, package.viaWusa);
    // A package that did not start gives false without any further message.
    return exitCode && packageSucceeded(path, *exitCode, package.viaWusa);
}

bool SqlServerInstallation::runSetup(const std::string& folder, const std::string& program,
                                     const std::string& arguments, Kit kit, const std::string& caption) {
    // The kit's caption goes from caption, to caption plus a failure or completion suffix, or is
    // cleared when the program never starts. The command is the quoted folder+program, so folder
    // must end in a separator; both callers add one.
    startPage_.showKitSetup(kit, caption);
    Os::ProcessResult process;
    kwlib_._ExecProgP("", quoteArgument(folder + program) + " " + arguments, "", process, true, folder);
    if (!process.started) {
        startPage_.showKitSetup(kit, "");
        return false;
    }
    const SetupResult result = setupResultOf(process.exitCode);
    if (result == SetupResult::Failed) {
        startPage_.showKitSetup(kit, caption + " se nezdařila");
        person_.tell(kApplicationTitle, setupFailureText(program, process.exitCode));
        return false;
    }
    startPage_.showKitSetupDone(kit);
    startPage_.showKitSetup(kit, caption + " dokončena");
    // A restart request is still answered as success.
    if (result == SetupResult::RestartNeeded) person_.tell(kApplicationTitle, kRestartNeededText);
    return true;
}

std::optional<SqlServerInstallation::InstanceLogin> SqlServerInstallation::Instal2008() {
    Trace trace(log_, "TFrm_srvMain.Instal2008");
    // The wait cursor lasts through the whole installation and is released before the final
    // messages.
    WaitCursor cursor(ui_);
    if (state_.FTemp2.empty()) {
        // The setup works in the work folder: without one nobody else controls, it does not start.
        cursor.release();
        person_.tell(kApplicationTitle, "SQL server nelze nainstalovat: pracovní složka programu není k dispozici "
                                        "(důvod je v souboru vurazavur.log).");
        return std::nullopt;
    }
    std::error_code ec;
    // Creating FTemp2/SQLEXPRESS is best-effort: an error is only logged at trace priority and the
    // installation goes on.
    fs::create_directories(pathFromUtf8(state_.FTemp2) / "SQLEXPRESS", ec);
    if (ec) log_.line("TFrm_srvMain.Instal2008 Err: " + errorText(ec), LogPriority::trace);

    // The button is disabled while the installation runs and enabled again on each failure path;
    // after success it stays disabled.
    startPage_.offerKit(Kit::sqlExpress, false);
    // Short-circuit evaluation: a failed prerequisite keeps the later ones from running.
    if (!checkMSIVersion() || !installNetFrameWork() || !installPowerShell()) {
        startPage_.offerKit(Kit::sqlExpress, true);
        return std::nullopt;
    }
    const std::string folder = packagePath({}, "SQLEXPRWT_x64_ENU") + static_cast<char>(fs::path::preferred_separator);
    if (!runSetup(folder, "Setup.exe", "/ConfigurationFile=ConfigurationFile.INI", Kit::sqlExpress,
                  "Instalace SQL serveru 2017 express")) {
        // Nothing was installed: the button is usable again.
        startPage_.offerKit(Kit::sqlExpress, true);
        return std::nullopt;
    }
    cursor.release();
    // folder ends in a separator, so ConfigurationFile.INI is looked up directly inside the setup
    // folder.
    return takeNewInstance(folder);
}

// Always answers the fixed login; the password is empty when the configuration file has none.
SqlServerInstallation::InstanceLogin SqlServerInstallation::takeNewInstance(const std::string& setupFolder) {
    RunState& s = state_;
    // The server first: the password rebuilds the master connection text from it.
    s.FServer = kInstanceServer;
    s.FUser = kInstanceLogin;
    s.configuredDatabase = catalogue::kInstallDatabase;
    const std::string password = setupAdministratorPassword(setupFolder + "ConfigurationFile.INI");
    const std::string names = std::string("Název sql serveru \"") + kInstanceServer + "\", uživatel \"sa\"";
    if (!password.empty()) {
        // The password is registered with the log before it appears in any message.
        log_.addSecret(password);
        // The operator reads the password of the instance here, before the run is taken over;
        // the box's copy in the log has it masked, whatever its length.
        person_.tell(kApplicationTitle, names + ", heslo \"" + password + "\"");
        // Only when there is a password is the new instance marked as taken over in the run mode.
        s.mode.newInstanceTakenOver();
        return {kInstanceLogin, password};
    }
    // Without the password the next login asks for it, with the new instance filled in.
    try {
        // A failure to save the server in the settings is only logged; the message and the login
        // with an empty password still follow.
        writeServer(settings_, kInstanceServer);
    } catch (const std::exception& e) {
        log_.line(e.what());
    }
    person_.tell(kApplicationTitle,
                     names + ". Heslo uživatele sa zadejte při přihlášení (instalační soubor ConfigurationFile.INI "
                             "ho neobsahuje).");
    return {kInstanceLogin, ""};
}

void SqlServerInstallation::installManagementStudio() {
    Trace trace(log_, "TFrm_srvMain.BMSInstallClick");
    WaitCursor cursor(ui_);
    startPage_.offerKit(Kit::managementStudio, false);
    // All prerequisites are attempted in order; the setup runs only if every one succeeded, and
    // the button is enabled again after either kind of failure.
    const bool ready = checkMSIVersion() && installNetFrameWork() && installPowerShell();
    const std::string folder = packagePath({}, "ManagementStudio") + static_cast<char>(fs::path::preferred_separator);
    if (!ready || !runSetup(folder, "SSMS-Setup-ENU.exe", "/s /w", Kit::managementStudio,
                            "Instalace Management Studia 2017"))
        startPage_.offerKit(Kit::managementStudio, true);
}

void SqlServerInstallation::installClient() {
    Trace trace(log_, "TFrm_srvMain.B_IstalaceKlientaClick");
    // Unlike the other installations, this one shows no wait cursor and installs no prerequisites.
    const std::string path = packagePath({}, "INSTDISK.EXE");
    if (!exists(path)) {
        person_.tell(kApplicationTitle, "Nenalezen soubor INSTDISK.EXE. Instalace přerušena");
        ui_.setCursor(Ui::Cursor::Default);
        return;
    }
    // packageSucceeded has already told the operator, so its answer is not used; a package that
    // did not start ends here without a message.
    if (const std::optional<int> exitCode = runPackage(path, false)) packageSucceeded(path, *exitCode, false);
}

}  // namespace vz
