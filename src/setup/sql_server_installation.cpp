#include "setup/sql_server_installation.h"

#include <filesystem>
#include <system_error>

#include "platform/command_line.h"
#include "platform/os.h"
#include "run/context.h"
#include "run/operator.h"
#include "run/run_state.h"
#include "setup/environment.h"
#include "setup/setup_exit.h"
#include "support/config.h"
#include "support/file_utils.h"
#include "support/ini.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/ui_port.h"
#include "support/wait_cursor.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

const char kInstanceServer[] = ".\\veltar";
const char kInstanceLogin[] = "SA";

struct Package {
    const char* folder;
    const char* file;
    bool viaWusa;
};

// By width, then Windows Vista, then the other 32-bit Windows.
const Package kWindowsInstaller[] = {{"vista_x64", "Windows6.0-KB942288-v2-x64.msu", true},
                                     {"vista_x86", "Windows6.0-KB942288-v2-x86.msu", true},
                                     {"XP_x86", "WindowsXP-KB942288-v3-x86.exe", false}};
const Package kPowerShell[] = {{"vista_x64", "Windows6.0-KB928439-x64.msu", true},
                               {"vista_x86", "Windows6.0-KB928439-x86.msu", true},
                               {"XP_x86", "WindowsXP-KB926139-v2-x86-ENU.exe", false}};

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(pathFromUtf8(path), ec);
}

std::string withoutQuotes(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::string setupAdministratorPassword(const std::string& configurationFile) {
    return withoutQuotes(_ReadIni("OPTIONS", "SAPWD", configurationFile));
}

std::string SqlServerInstallation::packagePath(const std::string& folder, const std::string& file) const {
    fs::path path = pathFromUtf8(ctx_.state.FTemp);
    if (!folder.empty()) path /= folder;
    return utf8Of(path / file);
}

void SqlServerInstallation::enableStartButtons(bool enabled) {
    if (startButtons_) startButtons_(enabled);
}

std::optional<int> SqlServerInstallation::runPackage(const std::string& file, bool viaWusa) {
    const std::string folder = utf8Of(pathFromUtf8(file).parent_path());
    Os::ProcessResult process;
    // The path is quoted: a folder with blanks must not split it.
    if (viaWusa)
        ctx_.kwlib._ExecProgP("", "Wusa.exe " + quoteArgument(file), "", process, true, folder);
    else
        ctx_.kwlib._ExecProgP(file, "", "", process, true, folder);
    if (!process.started) return std::nullopt;
    return process.exitCode;
}

bool SqlServerInstallation::packageSucceeded(const std::string& file, int exitCode) {
    switch (setupResultOf(exitCode)) {
    case SetupResult::Done: return true;
    case SetupResult::RestartNeeded: ctx_.person.tell(kApplicationTitle, kRestartNeededText); return true;
    case SetupResult::Failed: break;
    }
    ctx_.person.tell(kApplicationTitle, setupFailureText(utf8Of(pathFromUtf8(file).filename()), exitCode));
    return false;
}

bool SqlServerInstallation::checkMSIVersion() {
    Trace trace(ctx_.log, "TFrm_srvMain.checkMSIVersion");
    if (ctx_.state.FWin8) return true;
    const std::string version = environment_.MSIVer();
    if (windowsInstallerIsCurrent(version)) return true;
    ctx_.person.tell(kApplicationTitle,
                     "Spouštím instalaci windows instaleru.SQL2017 požaduje verzi 4.5 nainstalovaná je verze " + version);
    const Os::WindowsVersion windows = ctx_.os.windowsVersion();
    const Package& package = environment_.Je64BitOS()                     ? kWindowsInstaller[0]
                             : windows.major == 6 && windows.minor == 0 ? kWindowsInstaller[1]
                                                                          : kWindowsInstaller[2];
    const std::string path = packagePath(package.folder, package.file);
    if (!exists(path)) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        ctx_.person.tell(kApplicationTitle, "Nenalezen soubor " + path + ".Instalace přerušena");
        return false;
    }
    if (!runPackage(path, package.viaWusa)) return false;
    if (!windowsInstallerIsCurrent(environment_.MSIVer())) {
        ctx_.person.tell(kApplicationTitle, "Instalace microsoft installer se nezdarila.Instalace přerušena");
        return false;
    }
    return true;
}

bool SqlServerInstallation::installNetFrameWork() {
    Trace trace(ctx_.log, "TFrm_srvMain.installNetFrameWork");
    if (environment_.netframework351SP1()) return true;
    ctx_.person.tell(kApplicationTitle, "Spouštím instalaci .netframework 3.51 SP1.SQL2017 požaduje tento software");
    const std::string path = packagePath({}, "dotnetfx35.exe");
    if (!exists(path)) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        ctx_.person.tell(kApplicationTitle, "Nenalezen soubor dotnetfx35.exe.Instalace přerušena");
        return false;
    }
    if (!runPackage(path, false)) return false;
    if (!environment_.netframework351SP1()) {
        ctx_.person.tell(kApplicationTitle, "Instalace .netframework 3.51 SP1 se nezdarila.Instalace přerušena");
        return false;
    }
    return true;
}

bool SqlServerInstallation::installPowerShell() {
    Trace trace(ctx_.log, "TFrm_srvMain.installPowerShell");
    if (environment_.PowerShell()) return true;
    ctx_.person.tell(kApplicationTitle, "Spouštím instalaci Windows PowerShell 1.0.SQL2017 požaduje tento software");
    const Os::WindowsVersion windows = ctx_.os.windowsVersion();
    const Package& package = environment_.Je64BitOS()                     ? kPowerShell[0]
                             : windows.major == 6 && windows.minor == 0 ? kPowerShell[1]
                                                                          : kPowerShell[2];
    const std::string path = packagePath(package.folder, package.file);
    if (!exists(path)) {
        ctx_.ui.setCursor(Ui::Cursor::Default);
        ctx_.person.tell(kApplicationTitle, "Nenalezen soubor " + path +
                                                (package.viaWusa ? ".Instalace přerušena" : ". Instalace přerušena"));
        return false;
    }
    // Not detected again afterwards: the exit code is what tells.
    const std::optional<int> exitCode = runPackage(path, package.viaWusa);
    return exitCode && packageSucceeded(path, *exitCode);
}

bool SqlServerInstallation::runSetup(const std::string& folder, const std::string& program,
                                     const std::string& arguments, const std::string& bar, const std::string& label,
                                     const std::string& caption) {
    ctx_.ui.setText(label, caption);
    Os::ProcessResult process;
    ctx_.kwlib._ExecProgP("", quoteArgument(folder + program) + " " + arguments, "", process, true, folder);
    if (!process.started) {
        ctx_.ui.setText(label, "");
        return false;
    }
    const SetupResult result = setupResultOf(process.exitCode);
    if (result == SetupResult::Failed) {
        ctx_.ui.setText(label, caption + " se nezdařila");
        ctx_.person.tell(kApplicationTitle, setupFailureText(program, process.exitCode));
        return false;
    }
    ctx_.ui.setValue(bar, 100);
    ctx_.ui.setText(label, caption + " dokončena");
    if (result == SetupResult::RestartNeeded) ctx_.person.tell(kApplicationTitle, kRestartNeededText);
    return true;
}

bool SqlServerInstallation::Instal2008() {
    Trace trace(ctx_.log, "TFrm_srvMain.Instal2008");
    WaitCursor cursor(ctx_.ui);
    std::error_code ec;
    fs::create_directories(pathFromUtf8(ctx_.state.FTemp2) / "SQLEXPRESS", ec);
    if (ec) ctx_.log.line("TFrm_srvMain.Instal2008 Err: " + ec.message(), LogPriority::trace);

    enableStartButtons(false);
    ctx_.ui.setVisible("B_SQLExpress", false);
    if (!checkMSIVersion() || !installNetFrameWork() || !installPowerShell()) {
        enableStartButtons(true);
        ctx_.ui.setVisible("B_SQLExpress", true);
        return false;
    }
    const std::string folder = packagePath({}, "SQLEXPRWT_x64_ENU") + static_cast<char>(fs::path::preferred_separator);
    if (!runSetup(folder, "Setup.exe", "/ConfigurationFile=ConfigurationFile.INI", "PBSQLInstall", "LSQLInstall",
                  "Instalace SQL serveru 2017 express")) {
        // Nothing was installed: the button is usable again.
        ctx_.ui.setVisible("B_SQLExpress", true);
        enableStartButtons(true);
        return false;
    }
    cursor.release();
    takeNewInstance(folder);
    enableStartButtons(true);
    return true;
}

void SqlServerInstallation::takeNewInstance(const std::string& setupFolder) {
    RunState& s = ctx_.state;
    // The server first: the password rebuilds the master connection text from it.
    s.FServer = kInstanceServer;
    s.FUser = kInstanceLogin;
    s.configuredDatabase = "ZDATA_INSTALC";
    const std::string password = setupAdministratorPassword(setupFolder + "ConfigurationFile.INI");
    const std::string names = std::string("Název sql serveru \"") + kInstanceServer + "\", uživatel \"sa\"";
    if (!password.empty()) {
        ctx_.log.addSecret(password);
        if (takeLogin_) takeLogin_(kInstanceLogin, password);
        // Shown while the run is still interactive: the boxes of an unattended run are logged,
        // and a password this short is not masked there.
        ctx_.person.tell(kApplicationTitle, names + ", heslo \"" + password + "\"");
        s.mode.newInstanceTakenOver();
        return;
    }
    // Without the password the next login asks for it, with the new instance filled in.
    if (takeLogin_) takeLogin_(kInstanceLogin, "");
    try {
        config::setServer(kInstanceServer);
    } catch (const std::exception& e) {
        ctx_.log.line(e.what());
    }
    ctx_.person.tell(kApplicationTitle,
                     names + ". Heslo uživatele sa zadejte při přihlášení (instalační soubor ConfigurationFile.INI "
                             "ho neobsahuje).");
}

void SqlServerInstallation::installManagementStudio() {
    Trace trace(ctx_.log, "TFrm_srvMain.BMSInstallClick");
    WaitCursor cursor(ctx_.ui);
    enableStartButtons(false);
    ctx_.ui.setVisible("BMSInstall", false);
    const bool ready = checkMSIVersion() && installNetFrameWork() && installPowerShell();
    const std::string folder = packagePath({}, "ManagementStudio") + static_cast<char>(fs::path::preferred_separator);
    if (!ready || !runSetup(folder, "SSMS-Setup-ENU.exe", "/s /w", "PBMSInstall", "LMSInstall",
                            "Instalace Management Studia 2017"))
        ctx_.ui.setVisible("BMSInstall", true);
    enableStartButtons(true);
}

void SqlServerInstallation::installClient() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_IstalaceKlientaClick");
    const std::string path = packagePath({}, "INSTDISK.EXE");
    if (!exists(path)) {
        ctx_.person.tell(kApplicationTitle, "Nenalezen soubor INSTDISK.EXE.Instalace přerušena");
        ctx_.ui.setCursor(Ui::Cursor::Default);
        return;
    }
    if (const std::optional<int> exitCode = runPackage(path, false)) packageSucceeded(path, *exitCode);
}

}  // namespace vz
