/*
 * Looks at the computer for what the SQL Server installations need and puts each finding on the
 * side panel, reading the system through Os and the registry and file versions through KwLib.
 * showWindowsName must run first, because it sets win8_. While win8_ is set, MSIVer, PowerShell
 * and netframework351SP1 clear their panel entries instead of looking. Outside Windows those three
 * hide their entries and report nothing found, and showInstallations hides the start page's kits.
 */
#include "setup/environment.h"

#include <cctype>

#include "platform/os.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/side_panel.h"
#include "support/start_page.h"

namespace vz {

namespace {

const char kPowerShellKey[] = "SOFTWARE\\Microsoft\\PowerShell\\1";
const char kNetFramework35Key[] = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5";

}  // namespace

// "4.5.6001.22159" gives "4.5", which is current; "3.1.4000.2435" gives "3.1", which sorts below
// "4.5"; an empty version gives "" and is not current.
bool windowsInstallerIsCurrent(const std::string& version) { return version.substr(0, 3) >= "4.5"; }

bool Environment::isWindows() { return os_.runsWindowsPrograms(); }

int Environment::kwGetWindowsVersion() {
    Trace trace(log_, "TFrm_srvMain.kwGetWindowsVersion");
    return os_.windowsVersionCode();
}

bool Environment::Je64Bit() {
    Trace trace(log_, "TFrm_srvMain.Je64Bit");
    const bool is64 = os_.processorIs64Bit();
    panel_.showProcessorWidth(is64 ? "64bit" : "32bit");
    return is64;
}

bool Environment::Je64BitOS() {
    Trace trace(log_, "TFrm_srvMain.Je64BitOS");
    const bool is64 = os_.osIs64Bit();
    panel_.showSystemWidth(is64 ? "64bit" : "32bit");
    return is64;
}

std::string Environment::MSIVer() {
    Trace trace(log_, "TFrm_srvMain.MSIVer");
    // Outside Windows there is no installer to read: the entry is hidden and the empty text stands
    // for unknown.
    if (!isWindows()) {
        panel_.hidePrerequisite(Prerequisite::windowsInstaller);
        return {};
    }
    // Read from win8_, so until showWindowsName has run this is false and the file version is
    // looked up.
    if (win8_) {
        panel_.clearPrerequisite(Prerequisite::windowsInstaller);
        return {};
    }
    const std::string version = kwlib_._versionFile(os_.systemFolder() + "\\MSIEXEC.exe");
    const bool current = windowsInstallerIsCurrent(version);
    // The last argument is true exactly when the requirement is not met; the PowerShell check
    // passes its flag the same way.
    panel_.showPrerequisite(Prerequisite::windowsInstaller,
                            "MSI version " + version + (current ? " - Je instalován" : " - Není instalována verze 4.5"),
                            !current);
    return version;
}

bool Environment::PowerShell() {
    Trace trace(log_, "TFrm_srvMain.PowerShell");
    if (!isWindows()) {
        panel_.hidePrerequisite(Prerequisite::powerShell);
        return false;
    }
    if (win8_) {
        panel_.clearPrerequisite(Prerequisite::powerShell);
        return true;
    }
    const bool present = kwlib_.RegKeyExists("HKEY_LOCAL_MACHINE", kPowerShellKey);
    panel_.showPrerequisite(Prerequisite::powerShell,
                            present ? "Windows powerShell 1.0 - Je instalován" : "Windows powerShell 1.0 - Není instalován",
                            !present);
    return present;
}

bool Environment::netframework351SP1() {
    Trace trace(log_, "TFrm_srvMain.netframework351SP1");
    if (!isWindows()) {
        panel_.hidePrerequisite(Prerequisite::netFramework);
        return false;
    }
    if (win8_) {
        panel_.clearPrerequisite(Prerequisite::netFramework);
        return true;
    }
    bool present = false;
    // When the v3.5 key is missing, present stays false.
    if (kwlib_.RegKeyExists("HKEY_LOCAL_MACHINE", kNetFramework35Key))
        // 3.5.30729 is the service pack's version; 3.5.21022 is the framework without it.
        present = kwlib_._GetValFromReg(kNetFramework35Key, "version").substr(0, 5) == "3.5.3";
    // Only a framework that is found is shown; an absent one leaves its panel entry as it was.
    if (present) panel_.showPrerequisite(Prerequisite::netFramework, ".NetFramework 3.51 SP1 - Je instalován", false);
    return present;
}

void Environment::showWindowsName() {
    const int code = kwGetWindowsVersion();
    // Codes 19 and 20 both pick the name and set win8_, so the flag and the shown system always
    // agree.
    win8_ = code == 19 || code == 20;
    if (code == 19) {
        panel_.showSystemName("Windows 8");
    } else if (code == 20) {
        panel_.showSystemName("Windows server 2012");
    } else if (!isWindows()) {
        // The distribution's own name: there is no service pack to add.
        panel_.showSystemName(os_.windowsVersion().name);
    } else {
        const Os::WindowsVersion version = os_.windowsVersion();
        std::string servicePack;
        // Only the digits of the service pack text are kept: "Service Pack 2" becomes "SP2", while
        // a text without digits adds nothing after the name.
        for (const char c : version.servicePack)
            if (std::isdigit(static_cast<unsigned char>(c))) servicePack += c;
        panel_.showSystemName(version.name + " " + (servicePack.empty() ? "" : "SP" + servicePack));
    }
}

void Environment::showInstallations() {
    // On Windows the start page keeps every kit.
    if (isWindows()) return;
    // SQL Server Express, Management Studio and the client are Windows programs.
    startPage_.hideKits();
}

}  // namespace vz
