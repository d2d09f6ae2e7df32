#include "setup/sql_driver_installation.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>

#include "platform/os.h"
#include "reporting/http_download.h"
#include "run/operator.h"
#include "setup/setup_exit.h"
#include "setup/while_window_serves.h"
#include "support/config.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

const char kHotFix[] = "KB2999226";
const char kUpdateFile[] = "KB2999226.msu";
const char kDriverFile[] = "msoledbsql_18.2.2.0.msi";
// wusa's answer for an update that is installed already.
constexpr int kUpdateAlreadyInstalled = 0x240006;

int servicePackNumber(const std::string& servicePack) {
    std::string digits;
    for (const char c : servicePack)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits.empty() ? 0 : std::stoi(digits.substr(0, 4));
}

// Windows 8.1 has no version code of its own: 6.3 as a workstation.
bool isWindows81(const Os::WindowsVersion& v) { return v.platformId == 2 && v.major == 6 && v.minor == 3 && v.productType == 1; }

fs::path tmpFolder() { return fs::current_path() / "zMSOLEDB"; }

struct TmpFolderRemoval {
    ~TmpFolderRemoval() {
        std::error_code ec;
        fs::remove_all(tmpFolder(), ec);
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

SqlDriverInstallation::SqlDriverInstallation(Log& log, Ui& ui, Operator& person, Os& os, KwLib& kwlib)
    : log_(log), ui_(ui), person_(person), os_(os), kwlib_(kwlib),
      download_([](const std::string& address, const fs::path& target) {
          TransferState transfer;
          return downloadFile(address, target, transfer);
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
        return servicePackNumber(os_.windowsVersion().servicePack) >= 1;
    default:
        return true;
    }
}

bool SqlDriverInstallation::ISHotFixID_Installed(const std::string& hotFixId) {
    Trace trace(log_, "TFrm_srvMain.ISHotFixID_Installed");
    const auto installed = os_.installedHotFixes();
    return std::any_of(installed.begin(), installed.end(),
                       [&](const std::string& id) { return upperAscii(id) == upperAscii(hotFixId); });
}

std::string SqlDriverInstallation::updateAddress() {
    const Os::Architecture architecture = os_.nativeArchitecture();
    const bool x64 = architecture == Os::Architecture::X64;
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
    if (path.empty() || ISHotFixID_Installed(kHotFix)) return {};
    return driverDownloadBase(config::oledbUrl()) + path;
}

std::string SqlDriverInstallation::driverAddress() {
    const Os::Architecture architecture = os_.nativeArchitecture();
    if (architecture == Os::Architecture::X64)
        return driverDownloadBase(config::oledbUrl()) + "/downloads/oledb/msoledbsql_x64.msi";
    if (architecture == Os::Architecture::X86)
        return driverDownloadBase(config::oledbUrl()) + "/downloads/oledb/msoledbsql_x86.msi";
    return {};
}

std::string SqlDriverInstallation::MakeTmpPath() {
    Trace trace(log_, "TFrm_srvMain.MakeTmpPath");
    const fs::path folder = tmpFolder();
    std::error_code ec;
    fs::create_directory(folder, ec);
    return folder.string();
}

fs::path SqlDriverInstallation::fetchPackage(const std::string& address, const std::string& fileName) {
    const std::string folder = MakeTmpPath();
    kwlib_._DeleteTree(folder);
    const fs::path target = fs::path(folder) / fileName;
    log_.line("Stahuji " + address);
    // A failed transfer leaves no file; a package that is not the publisher's is not kept.
    const DownloadOutcome outcome = whileWindowServes(ui_, [&] { return download_(address, target); });
    if (!outcome.ok) throw std::runtime_error("Soubor " + address + " se nepodařilo stáhnout: " + outcome.error);
    const Os::SignatureCheck signature = os_.verifySignature(target.string());
    if (!signature.trusted) {
        std::error_code ec;
        fs::remove(target, ec);
        throw std::runtime_error("Stažený soubor " + fileName + " nemá platný podpis vydavatele a byl smazán. " +
                                 signature.reason);
    }
    return target;
}

void SqlDriverInstallation::prepareOSForDriverInstallation() {
    Trace trace(log_, "TFrm_srvMain.prepareOSForDriverInstallation");
    const std::string address = updateAddress();
    if (address.empty()) return;
    // The folder goes on every way out, a failed download or installation included.
    const TmpFolderRemoval removal;
    const fs::path package = fetchPackage(address, kUpdateFile);
    Os::ShellExecuteRequest request;
    request.file = "wusa";
    request.parameters = std::string(kUpdateFile) + " /quiet";
    request.directory = package.parent_path().string();
    request.wait = true;
    const Os::ProcessResult result = whileWindowServes(ui_, [&] { return os_.shellExecute(request); });
    if (!result.started) throw std::runtime_error("Nelze spustit wusa: " + result.errorText);
    if (result.exitCode == kUpdateAlreadyInstalled) return;
    // Without the update the driver does not install; its own failure would only hide why.
    if (setupResultOf(result.exitCode) == SetupResult::Failed)
        throw std::runtime_error(setupFailureText("wusa (" + std::string(kHotFix) + ")", result.exitCode));
}

void SqlDriverInstallation::instalSQLDriver() {
    Trace trace(log_, "TFrm_srvMain.instalSQLDriver");
    const std::string address = driverAddress();
    if (address.empty()) return;
    // The folder goes on every way out, a failed download or installation included.
    const TmpFolderRemoval removal;
    const fs::path package = fetchPackage(address, kDriverFile);
    Os::ShellExecuteRequest request;
    request.file = package.string();
    request.parameters = "/qb! REBOOT=ReallySuppress IACCEPTMSOLEDBSQLLICENSETERMS=YES";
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
