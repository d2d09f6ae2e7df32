#include "setup/environment.h"

#include <cctype>

#include "platform/os.h"
#include "run/context.h"
#include "run/run_state.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

namespace {

const char kPowerShellKey[] = "SOFTWARE\\Microsoft\\PowerShell\\1";
const char kNetFramework35Key[] = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5";

}  // namespace

bool windowsInstallerIsCurrent(const std::string& version) { return version.substr(0, 3) >= "4.5"; }

bool Environment::isWindows() { return ctx_.os.runsWindowsPrograms(); }

int Environment::kwGetWindowsVersion() {
    Trace trace(ctx_.log, "TFrm_srvMain.kwGetWindowsVersion");
    return ctx_.os.windowsVersionCode();
}

bool Environment::Je64Bit() {
    Trace trace(ctx_.log, "TFrm_srvMain.Je64Bit");
    const bool is64 = ctx_.os.processorIs64Bit();
    ctx_.ui.setText("L_64", is64 ? "64bit" : "32bit");
    return is64;
}

bool Environment::Je64BitOS() {
    Trace trace(ctx_.log, "TFrm_srvMain.Je64BitOS");
    const bool is64 = ctx_.os.osIs64Bit();
    ctx_.ui.setText("L_OS", is64 ? "64bit" : "32bit");
    return is64;
}

std::string Environment::MSIVer() {
    Trace trace(ctx_.log, "TFrm_srvMain.MSIVer");
    if (!isWindows()) {
        ctx_.ui.setVisible("L_MSI", false);
        return {};
    }
    if (ctx_.state.FWin8) {
        ctx_.ui.setText("L_MSI", "");
        return {};
    }
    const std::string version = ctx_.kwlib._versionFile(ctx_.os.systemFolder() + "\\MSIEXEC.exe");
    const bool current = windowsInstallerIsCurrent(version);
    ctx_.ui.setAlert("L_MSI", !current);
    ctx_.ui.setText("L_MSI", "MSI version " + version + (current ? " - Je instalován" : " - Není instalována verze 4.5"));
    return version;
}

bool Environment::PowerShell() {
    Trace trace(ctx_.log, "TFrm_srvMain.PowerShell");
    if (!isWindows()) {
        ctx_.ui.setVisible("L_PowerShell", false);
        return false;
    }
    if (ctx_.state.FWin8) {
        ctx_.ui.setText("L_PowerShell", "");
        return true;
    }
    const bool present = ctx_.kwlib.RegKeyExists("HKEY_LOCAL_MACHINE", kPowerShellKey);
    ctx_.ui.setAlert("L_PowerShell", !present);
    ctx_.ui.setText("L_PowerShell",
                    present ? "Windows powerShell 1.0 - Je instalován" : "Windows powerShell 1.0 - Není instalován");
    return present;
}

bool Environment::netframework351SP1() {
    Trace trace(ctx_.log, "TFrm_srvMain.netframework351SP1");
    if (!isWindows()) {
        ctx_.ui.setVisible("L_Framework", false);
        ctx_.ui.setVisible("L_Framework1", false);
        return false;
    }
    if (ctx_.state.FWin8) {
        ctx_.ui.setText("L_Framework", "");
        ctx_.ui.setText("L_Framework1", "");
        return true;
    }
    bool present = false;
    if (ctx_.kwlib.RegKeyExists("HKEY_LOCAL_MACHINE", kNetFramework35Key))
        // 3.5.30729 is the service pack's version; 3.5.21022 is the framework without it.
        present = ctx_.kwlib._GetValFromReg(kNetFramework35Key, "version").substr(0, 5) == "3.5.3";
    if (present) {
        ctx_.ui.setAlert("L_Framework", false);
        ctx_.ui.setText("L_Framework", ".NetFramework 3.51 SP1 - Je instalován");
        ctx_.ui.setText("L_Framework1", "");
    }
    return present;
}

void Environment::showWindowsName() {
    const int code = kwGetWindowsVersion();
    ctx_.state.FWin8 = code == 19 || code == 20;
    if (code == 19) {
        ctx_.ui.setText("L_WinOS", "Windows 8");
    } else if (code == 20) {
        ctx_.ui.setText("L_WinOS", "Windows server 2012");
    } else if (!isWindows()) {
        // The distribution's own name: there is no service pack to add.
        ctx_.ui.setText("L_WinOS", ctx_.os.windowsVersion().name);
    } else {
        const Os::WindowsVersion version = ctx_.os.windowsVersion();
        std::string servicePack;
        for (const char c : version.servicePack)
            if (std::isdigit(static_cast<unsigned char>(c))) servicePack += c;
        ctx_.ui.setText("L_WinOS", version.name + " " + (servicePack.empty() ? "" : "SP" + servicePack));
    }
}

void Environment::showInstallations() {
    if (isWindows()) return;
    // SQL Server Express, Management Studio and the client are Windows programs.
    for (const char* control : {"B_IstalaceKlienta", "B_SQLExpress", "BMSInstall", "GB_SQLServer"})
        ctx_.ui.setVisible(control, false);
}

}  // namespace vz
