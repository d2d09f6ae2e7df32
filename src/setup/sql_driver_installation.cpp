/*
 * Fetches and runs the Windows update KB2999226 and the ODBC driver package.
 * isAllowedToInstalSQLDriver decides from the Windows version whether an installation may be
 * offered at all. prepareOSForDriverInstallation and instalSQLDriver each pick an address for this
 * Windows and processor, download into a fresh temporary folder through the replaceable
 * downloader, check the publisher while the file is held, run the package and wait. They remove
 * the folder on every way out. An empty address skips its step without a word, and every failure
 * is thrown as a runtime_error carrying the operator's text.
 */
#include "setup/sql_driver_installation.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>

#include "platform/os.h"
#include "reporting/download_window.h"
#include "reporting/http_download.h"
#include "run/operator.h"
#include "run/run_state.h"
#include "setup/publisher_check.h"
#include "setup/setup_exit.h"
#include "setup/system_program.h"
#include "setup/while_window_serves.h"
#include "support/file_utils.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

const char kHotFix[] = "KB2999226";
const char kUpdateFile[] = "KB2999226.msu";
const char kDriverFile[] = "msodbcsql18.msi";

// Joins every digit of the text and reads at most the first four, which keeps stoi within int
// range. "Service Pack 1" gives 1; an empty or digitless text gives 0.
int servicePackNumber(const std::string& servicePack) {
    std::string digits;
    for (const char c : servicePack)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits.empty() ? 0 : std::stoi(digits.substr(0, 4));
}

// Windows 8.1 has no version code of its own: 6.3 as a workstation.
bool isWindows81(const Os::WindowsVersion& v) { return v.platformId == 2 && v.major == 6 && v.minor == 3 && v.productType == 1; }

// Removes the temporary folder when it leaves scope, so a throw after the download still leaves
// nothing behind; if emptying fails, the folder stays.
struct TmpFolderRemoval {
    KwLib& kwlib;
    std::string folder;
    ~TmpFolderRemoval() {
        // Emptied without following a link, then removed.
        if (kwlib._DeleteTree(folder)) {
            std::error_code ec;
            fs::remove(pathFromUtf8(folder), ec);
        }
    }
};

}  // namespace

std::string driverDownloadBase(const std::string& configured) {
    std::string base = trimmed(configured);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) return {};
    const std::string upper = upperAscii(base);
    if (upper.rfind("HTTPS://", 0) == 0) return base;
    if (upper.rfind("HTTP://", 0) == 0) return "https://" + base.substr(7);
    return "https://" + base;
}

SqlDriverInstallation::SqlDriverInstallation(const RunState& state, Log& log, const Settings& settings, Ui& ui,
                                             Operator& person, Os& os, KwLib& kwlib)
    : state_(state), log_(log), settings_(settings), ui_(ui), person_(person), os_(os), kwlib_(kwlib),
      download_([&log, &ui, &settings](const std::string& address, const fs::path& target) {
          TransferOptions options;
          options.silenceSeconds = settings.transferSilence;
          return DownloadWindow::downloadShown(log, ui, address, utf8Of(target), options);
      }) {}

bool SqlDriverInstallation::isAllowedToInstalSQLDriver() {
    Trace trace(log_, "TFrm_srvMain.isAllowedToInstalSQLDriver");
    // A Windows package: nothing to offer elsewhere.
    if (!os_.runsWindowsPrograms()) return false;
    switch (os_.windowsVersionCode()) {
    case 11:   // XP
    case 13:   // XP x64
    case 15:   // Vista
        return false;
    case 17:   // 7: only with a service pack
        // Windows 7 is allowed only when its service pack number is 1 or more. Any other code, 0
        // included, is allowed.
        return servicePackNumber(os_.windowsVersion().servicePack) >= 1;
    default:
        return true;
    }
}

bool SqlDriverInstallation::ISHotFixID_Installed(const std::string& hotFixId) {
    Trace trace(log_, "TFrm_srvMain.ISHotFixID_Installed");
    const auto installed = os_.installedHotFixes();
    // Case is ignored on both sides, so "kb2999226" in the list matches.
    return std::any_of(installed.begin(), installed.end(),
                       [&](const std::string& id) { return upperAscii(id) == upperAscii(hotFixId); });
}

std::string SqlDriverInstallation::updateAddress() {
    const Os::Architecture architecture = os_.nativeArchitecture();
    const bool x64 = architecture == Os::Architecture::X64;
    // Only x64 and x86 have packages. Server 2012 has only an x64 one, so on x86 its path stays
    // empty and no update is fetched.
    if (!x64 && architecture != Os::Architecture::X86) return {};
    const std::string width = x64 ? "x64" : "x86";
    const int code = os_.windowsVersionCode();
    std::string path;
    if (code == 20) {
        if (x64) path = "/downloads/oledb/Win2012x64/Win2012Windows8-RT-KB2999226-x64.msu";
    } else if (code == 17) {
        path = "/downloads/oledb/Win7" + width + "/Windows6.1-KB2999226-" + width + ".msu";
    } else if (code == 19) {
        path = "/downloads/oledb/Win8" + width + "/Windows8-RT-KB2999226-" + width + ".msu";
    } else if (code == 0 && isWindows81(os_.windowsVersion())) {
        path = "/downloads/oledb/Win81" + width + "/Windows8.1-KB2999226-" + width + ".msu";
    }
    // The installed updates are asked for only when this Windows has a package.
    if (path.empty() || ISHotFixID_Installed(kHotFix)) return {};
    return driverDownloadBase(settings_.odbcUrl) + path;
}

std::string SqlDriverInstallation::driverAddress() {
    const Os::Architecture architecture = os_.nativeArchitecture();
    if (architecture == Os::Architecture::X64)
        return driverDownloadBase(settings_.odbcUrl) + "/downloads/odbc/msodbcsql_x64.msi";
    if (architecture == Os::Architecture::X86)
        return driverDownloadBase(settings_.odbcUrl) + "/downloads/odbc/msodbcsql_x86.msi";
    return {};
}

std::string SqlDriverInstallation::MakeTmpPath() {
    Trace trace(log_, "TFrm_srvMain.MakeTmpPath");
    // In the program's private work folder: the current folder may be anybody's (a scheduled
    // task starts in the system folder).
    if (state_.FTemp2.empty()) throw std::runtime_error("Pracovní složka programu není k dispozici.");
    const fs::path folder = pathFromUtf8(state_.FTemp2) / "zODBC";
    std::error_code ec;
    // An existing folder is reused as it is; fetchPackage empties it before each download.
    fs::create_directory(folder, ec);
    return utf8Of(folder);
}

SqlDriverInstallation::CheckedPackage SqlDriverInstallation::fetchPackage(const std::string& folder,
                                                                          const std::string& address,
                                                                          const std::string& fileName) {
    // Emptying first means that no earlier file of the same name can be taken for this download.
    if (!kwlib_._DeleteTree(folder)) throw std::runtime_error("Složku " + folder + " nelze vyprázdnit.");
    const fs::path target = pathFromUtf8(folder) / pathFromUtf8(fileName);
    log_.line("Stahuji " + address);
    // A failed transfer leaves no file; a package that is not the publisher's is not kept.
    const DownloadOutcome outcome = download_(address, target);
    if (!outcome.ok) throw std::runtime_error("Soubor " + address + " se nepodařilo stáhnout: " + outcome.error);
    std::string problem;
    {
        CheckedPackage package{target, HeldFile(target)};
        // When the file cannot be held it is left unchecked and is removed along with the caller's
        // folder.
        if (!package.held.isHeld())
            throw std::runtime_error("Stažený soubor " + fileName + " nelze otevřít pro kontrolu: " +
                                     package.held.error());
        // An empty driverPublisher setting accepts any trusted signer.
        problem = publisherProblem(os_, log_, utf8Of(target), settings_.driverPublisher);
        // The package is returned together with its hold, which lasts in the caller until the
        // package is destroyed after the installer has ended.
        if (problem.empty()) return package;
    }
    // Let go first: a held file cannot be removed.
    std::error_code ec;
    fs::remove(target, ec);
    throw std::runtime_error("Stažený soubor " + fileName + " nemá platný podpis vydavatele a byl smazán. " + problem);
}

void SqlDriverInstallation::prepareOSForDriverInstallation() {
    Trace trace(log_, "TFrm_srvMain.prepareOSForDriverInstallation");
    const std::string address = updateAddress();
    if (address.empty()) return;
    // The folder goes on every way out, a failed download or installation included.
    const TmpFolderRemoval removal{kwlib_, MakeTmpPath()};
    // Declared after removal, so it is destroyed first: the hold is let go before the folder is
    // emptied.
    const CheckedPackage package = fetchPackage(removal.folder, address, kUpdateFile);
    Os::ShellExecuteRequest request;
    request.file = systemProgram(os_, "wusa.exe");
    request.parameters = std::string(kUpdateFile) + " /quiet";
    // wusa gets the bare file name and runs in the package's folder, where that name resolves.
    request.directory = utf8Of(package.path.parent_path());
    request.wait = true;
    const Os::ProcessResult result = whileWindowServes(ui_, [&] { return os_.shellExecute(request); });
    // A started wusa is judged by its exit code; a restart request counts as done there and lets
    // the driver installation follow.
    if (!result.started) throw std::runtime_error("Nelze spustit wusa: " + result.errorText);
    // Without the update the driver does not install; its own failure would only hide why.
    if (updateResultOf(result.exitCode) == SetupResult::Failed)
        throw std::runtime_error(setupFailureText("wusa (" + std::string(kHotFix) + ")", result.exitCode));
}

void SqlDriverInstallation::instalSQLDriver() {
    Trace trace(log_, "TFrm_srvMain.instalSQLDriver");
    const std::string address = driverAddress();
    if (address.empty()) return;
    // The folder goes on every way out, a failed download or installation included.
    const TmpFolderRemoval removal{kwlib_, MakeTmpPath()};
    const CheckedPackage package = fetchPackage(removal.folder, address, kDriverFile);
    Os::ShellExecuteRequest request;
    request.file = utf8Of(package.path);
    // /qb! shows basic progress without a cancel button. REBOOT=ReallySuppress keeps the installer
    // from restarting, so a needed restart comes back as 3010 and is told to the operator below.
    // The last property accepts the driver's license.
    request.parameters = "/qb! REBOOT=ReallySuppress IACCEPTMSODBCSQLLICENSETERMS=YES";
    request.wait = true;
    const Os::ProcessResult result = whileWindowServes(ui_, [&] { return os_.shellExecute(request); });
    if (!result.started) throw std::runtime_error("Nelze spustit " + std::string(kDriverFile) + ": " + result.errorText);
    switch (setupResultOf(result.exitCode)) {
    case SetupResult::Done: break;
    case SetupResult::RestartNeeded: person_.tell(kApplicationTitle, kRestartNeededText); break;
    case SetupResult::Failed: throw std::runtime_error(setupFailureText(kDriverFile, result.exitCode));
    }
}

}  // namespace vz
