#include "setup/environment.h"

#include <cctype>

#include "platform/os.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

namespace {

const char kPowerShellKey[] = "SOFTWARE\\Microsoft\\PowerShell\\1";
const char kNetFramework35Key[] = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5";

}  // namespace

bool windowsInstallerIsCurrent(const std::string& version) { return version.substr(0, 3) >= "4.5"; }

bool Environment::isWindows() { return os_.runsWindowsPrograms(); }

int Environment::kwGetWindowsVersion() {
    Trace trace(log_, "TFrm_srvMain.kwGetWindowsVersion");
    return os_.windowsVersionCode();
}

bool Environment::Je64Bit() {
    Trace trace(log_, "TFrm_srvMain.Je64Bit");
    const bool is64 = os_.processorIs64Bit();
    ui_.setText("L_64", is64 ? "64bit" : "32bit");
    return is64;
}

bool Environment::Je64BitOS() {
    Trace trace(log_, "TFrm_srvMain.Je64BitOS");
    const bool is64 = os_.osIs64Bit();
    ui_.setText("L_OS", is64 ? "64bit" : "32bit");
    return is64;
}

std::string Environment::MSIVer() {
    Trace trace(log_, "TFrm_srvMain.MSIVer");
    if (!isWindows()) {
        ui_.setVisible("L_MSI", false);
        return {};
    }
    if (win8_) {
        ui_.setText("L_MSI", "");
        return {};
    }
    const std::string version = kwlib_._versionFile(os_.systemFolder() + "\\MSIEXEC.exe");
    const bool current = windowsInstallerIsCurrent(version);
    ui_.setAlert("L_MSI", !current);
    ui_.setText("L_MSI", "MSI version " + version + (current ? " - Je instalován" : " - Není instalována verze 4.5"));
    return version;
}

bool Environment::PowerShell() {
    Trace trace(log_, "TFrm_srvMain.PowerShell");
    if (!isWindows()) {
        ui_.setVisible("L_PowerShell", false);
        return false;
    }
    if (win8_) {
        ui_.setText("L_PowerShell", "");
        return true;
    }
    const bool present = kwlib_.RegKeyExists("HKEY_LOCAL_MACHINE", kPowerShellKey);
    ui_.setAlert("L_PowerShell", !present);
    ui_.setText("L_PowerShell",
                    present ? "Windows powerShell 1.0 - Je instalován" : "Windows powerShell 1.0 - Není instalován");
    return present;
}

bool Environment::netframework351SP1() {
    Trace trace(log_, "TFrm_srvMain.netframework351SP1");
    if (!isWindows()) {
        ui_.setVisible("L_Framework", false);
        ui_.setVisible("L_Framework1", false);
        return false;
    }
    if (win8_) {
        ui_.setText("L_Framework", "");
        ui_.setText("L_Framework1", "");
        return true;
    }
    bool present = false;
    if (kwlib_.RegKeyExists("HKEY_LOCAL_MACHINE", kNetFramework35Key))
        // 3.5.30729 is the service pack's version; 3.5.21022 is the framework without it.
        present = kwlib_._GetValFromReg(kNetFramework35Key, "version").substr(0, 5) == "3.5.3";
    if (present) {
        ui_.setAlert("L_Framework", false);
        ui_.setText("L_Framework", ".NetFramework 3.51 SP1 - Je instalován");
        ui_.setText("L_Framework1", "");
    }
    return present;
}

void Environment::showWindowsName() {
    const int code = kwGetWindowsVersion();
    win8_ = code == 19 || code == 20;
    if (code == 19) {
        ui_.setText("L_WinOS", "Windows 8");
    } else if (code == 20) {
        ui_.setText("L_WinOS", "Windows server 2012");
    } else if (!isWindows()) {
        // The distribution's own name: there is no service pack to add.
        ui_.setText("L_WinOS", os_.windowsVersion().name);
    } else {
        const Os::WindowsVersion version = os_.windowsVersion();
        std::string servicePack;
        for (const char c : version.servicePack)
            if (std::isdigit(static_cast<unsigned char>(c))) servicePack += c;
        ui_.setText("L_WinOS", version.name + " " + (servicePack.empty() ? "" : "SP" + servicePack));
    }
}

void Environment::showInstallations() {
    if (isWindows()) return;
    // SQL Server Express, Management Studio and the client are Windows programs.
    for (const char* control : {"B_IstalaceKlienta", "B_SQLExpress", "BMSInstall", "GB_SQLServer"})
        ui_.setVisible(control, false);
}

}  // namespace vz
