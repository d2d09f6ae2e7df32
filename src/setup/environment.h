#pragma once
#include <string>

namespace vz {

class Log;
class Ui;
class SidePanel;
class StartPage;
class Os;
class KwLib;

// What the computer has for the SQL Server installations (processor and system width, Windows
// version, Windows Installer, PowerShell, .NET Framework 3.5 SP1), shown on the side panel and
// asked again by the installations. Outside Windows the panel shows what is true
// there, and the Windows prerequisites and installations are hidden.
class Environment {
public:
    Environment(Log& log, SidePanel& panel, StartPage& startPage, Os& os, KwLib& kwlib)
        : log_(log), panel_(panel), startPage_(startPage), os_(os), kwlib_(kwlib) {}

    // The Windows version code: 1 (95) ... 19 (8), 20 (Server 2012); 0 when not recognised.
    int kwGetWindowsVersion();
    // The processor supports 64-bit mode; shown on the side panel.
    bool Je64Bit();
    // Windows is a 64-bit system; shown on the side panel.
    bool Je64BitOS();
    // The Windows Installer version ("a.b.c.d", empty when unknown), shown with its verdict.
    std::string MSIVer();
    // PowerShell 1.0 is present (always with `FWin8`); shown on the side panel.
    bool PowerShell();
    // .NET Framework 3.5 SP1 is present (always with `FWin8`); shown on the side panel.
    bool netframework351SP1();

    // Start-up: `FWin8` and the system's name on the side panel.
    void showWindowsName();
    // Start-up: the start page's kits are hidden where they cannot run.
    void showInstallations();

    // Whether Windows programs (the installers and their prerequisites) run here.
    bool isWindows();
    // Windows 8 or Server 2012 (`FWin8`, known after `showWindowsName`): the prerequisites are
    // part of the system and are neither looked for nor installed.
    bool FWin8() const { return win8_; }

private:
    Log& log_;
    SidePanel& panel_;
    StartPage& startPage_;
    Os& os_;
    KwLib& kwlib_;
    bool win8_ = false;
};

// Version texts compared as the installer compares them: the first three characters, as text.
bool windowsInstallerIsCurrent(const std::string& version);

}  // namespace vz
