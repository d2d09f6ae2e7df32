/*
 * Tests SqlServerInstallation and the start page actions that use it. Prerequisite packages are
 * chosen by system width and version and started from the kit folder, and detection runs again
 * afterwards to judge them. The SQL Server Express setup runs from its configuration file, and its
 * result updates the kit rows, the run state, the ini and the log. The Installation fixture
 * creates a kit folder whose name contains a blank and points FTemp at it and FTemp2 at TEMP. It
 * also poses as Windows 7 SP1, so prerequisites are looked for. allPrerequisites makes all three
 * detections succeed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "fakes/temp_dir.h"
#include "fakes/test_app.h"
#include "run/run_state.h"
#include "setup/sql_server_installation.h"
#include "support/ini.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::writeFile;

const char kMsiExec[] = "C:\\Windows\\System32\\MSIEXEC.exe";
using test::kNetKey;
using test::kPowerShellKey;
// Package paths are built with the platform separator, and expected folder strings end with it.
const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

// The packages lie in a folder with a blank in its name, which must not split a command line.
struct Installation {
    test::TestApp t;
    SqlServerInstallation& setup = t.app->sqlServerInstallation;
    RunState& s = t.app->state;
    fs::path kit = t.dir / "Instalace ZEMO";

    Installation() {
        fs::create_directories(kit);
        s.FTemp = kit.string();
        s.FTemp2 = (t.dir / "TEMP").string();
        // Code 17 with a service pack, so the prerequisite checks are not skipped as they are for
        // codes 19 and 20.
        t.os.version = {2, 6, 1, 7601, "Service Pack 1", 1, "Windows 7 Professional"};
        t.os.versionCode = 17;
    }
    // make_preferred turns the forward slashes in relative names into the platform separator, so
    // expected paths match on every platform.
    std::string package(const std::string& relative) const { return (kit / fs::path(relative).make_preferred()).string(); }
    void put(const std::string& relative, const std::string& content = "MZ") const { writeFile(package(relative), content); }
    void allPrerequisites() {
        t.os.versions[kMsiExec] = {5u << 16, 0};
        t.os.registry[std::string(kNetKey) + "|version"] = "3.5.30729.01";
        t.os.registry[std::string(kPowerShellKey) + "|"] = "";
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& m : t.ui->messages) texts.push_back(m.text);
        return texts;
    }
};

TEST(SqlServerInstallation, PrerequisitePackagesByWidthAndVersion) {
    struct Case {
        bool os64;
        int major, minor;
        std::string msi, powerShell;
    };
    // A 64-bit system gets the x64 update packages, a 32-bit 6.0 the x86 ones, and 5.1 the XP
    // executables.
    const Case cases[] = {
        {true, 6, 1, "vista_x64/Windows6.0-KB942288-v2-x64.msu", "vista_x64/Windows6.0-KB928439-x64.msu"},
        {false, 6, 0, "vista_x86/Windows6.0-KB942288-v2-x86.msu", "vista_x86/Windows6.0-KB928439-x86.msu"},
        {false, 5, 1, "XP_x86/WindowsXP-KB942288-v3-x86.exe", "XP_x86/WindowsXP-KB926139-v2-x86-ENU.exe"},
    };
    for (const Case& c : cases) {
        Installation i;
        i.t.os.os64 = c.os64;
        i.t.os.version.major = c.major;
        i.t.os.version.minor = c.minor;
        // Version 3.1 is below 4.5. With no package files each step announces itself, reports the
        // missing file and starts nothing.
        i.t.os.versions[kMsiExec] = {(3u << 16) | 1, 0};
        EXPECT_FALSE(i.setup.checkMSIVersion());
        EXPECT_FALSE(i.setup.installPowerShell());
        EXPECT_EQ(i.messages(), (std::vector<std::string>{
                                    "Spouštím instalaci windows instaleru. SQL2017 požaduje verzi 4.5, nainstalovaná je verze 3.1.0.0",
                                    "Nenalezen soubor " + i.package(c.msi) + ". Instalace přerušena",
                                    "Spouštím instalaci Windows PowerShell 1.0. SQL2017 požaduje tento software",
                                    "Nenalezen soubor " + i.package(c.powerShell) + ". Instalace přerušena"}));
        EXPECT_TRUE(i.t.os.started.empty());

        // Present: an update package goes through wusa, an XP package runs itself, in its folder.
        i.put(c.msi);
        // The wait raises the fake version to 4.5, so detection after the installer passes.
        i.t.os.whenWaited = [&] { i.t.os.versions[kMsiExec] = {(4u << 16) | 5, 0}; };
        EXPECT_TRUE(i.setup.checkMSIVersion());
        ASSERT_EQ(i.t.os.started.size(), 1u);
        const auto& started = i.t.os.started[0];
        const bool wusa = c.msi.find(".msu") != std::string::npos;
        EXPECT_EQ(started.program, wusa ? "" : i.package(c.msi));
        // An .msu package is started through wusa with its path quoted because of the blank. An
        // .exe runs as the program itself, with an empty command line.
        EXPECT_EQ(started.commandLine, wusa ? "C:\\Windows\\System32\\wusa.exe \"" + i.package(c.msi) + "\"" : "");
        EXPECT_EQ(started.workingFolder, fs::path(i.package(c.msi)).parent_path().string());
        EXPECT_TRUE(started.wait);
    }
}

// The update is present but the version stays 3.1 after it, so the step fails with its own
// message.
TEST(SqlServerInstallation, APrerequisiteThatDidNotHelpStopsTheInstallation) {
    Installation i;
    i.t.os.versions[kMsiExec] = {(3u << 16) | 1, 0};
    i.put("vista_x64/Windows6.0-KB942288-v2-x64.msu");
    EXPECT_FALSE(i.setup.checkMSIVersion());
    EXPECT_EQ(i.messages().back(), "Instalace microsoft installer se nezdarila. Instalace přerušena");

    // .NET: the missing installer matters only while the framework is missing.
    Installation n;
    // Build 21022 is too old. A missing dotnetfx35.exe is reported without an announcement.
    n.t.os.registry[std::string(kNetKey) + "|version"] = "3.5.21022.08";
    EXPECT_FALSE(n.setup.installNetFrameWork());
    EXPECT_EQ(n.messages(), (std::vector<std::string>{"Nenalezen soubor dotnetfx35.exe. Instalace přerušena"}));
    n.put("dotnetfx35.exe");
    // The file is present but detection is unchanged after the run, so it is announced and then
    // fails.
    EXPECT_FALSE(n.setup.installNetFrameWork());
    EXPECT_EQ(n.messages(), (std::vector<std::string>{"Nenalezen soubor dotnetfx35.exe. Instalace přerušena",
                                                      "Spouštím instalaci .netframework 3.51 SP1. SQL2017 požaduje tento software",
                                                      "Instalace .netframework 3.51 SP1 se nezdarila. Instalace přerušena"}));
    // The wait updates the registry, so the check after the installer succeeds; the installer is
    // started in the kit folder.
    n.t.os.whenWaited = [&] { n.t.os.registry[std::string(kNetKey) + "|version"] = "3.5.30729.01"; };
    EXPECT_TRUE(n.setup.installNetFrameWork());
    EXPECT_EQ(n.t.os.started.back().workingFolder, n.kit.string());

    // PowerShell is not detected again: its installer's exit code tells.
    Installation p;
    p.put("vista_x64/Windows6.0-KB928439-x64.msu");
    // PowerShell is judged by exit code alone, so 1603 fails with the file name and code.
    p.t.os.exitCode = 1603;
    EXPECT_FALSE(p.setup.installPowerShell());
    EXPECT_EQ(p.messages().back(), "Instalační program Windows6.0-KB928439-x64.msu skončil s chybou 1603.");
    // An update that is there already, or that this Windows does not need, lets it go on.
    for (const int code : {0x240006, static_cast<int>(0x80240017u)}) {
        Installation u;
        u.put("vista_x64/Windows6.0-KB928439-x64.msu");
        u.t.os.exitCode = code;
        EXPECT_TRUE(u.setup.installPowerShell()) << code;
        EXPECT_EQ(u.messages().size(), 1u) << "only the announcement";
    }
}

TEST(SqlServerInstallation, OnWindowsEightNoPrerequisiteIsLookedFor) {
    Installation i;
    i.t.os.versionCode = 19;
    // showWindowsName runs first so the Windows 8 answer is known to the three steps.
    i.t.app->environment.showWindowsName();
    EXPECT_TRUE(i.setup.checkMSIVersion());
    EXPECT_TRUE(i.setup.installNetFrameWork());
    EXPECT_TRUE(i.setup.installPowerShell());
    EXPECT_TRUE(i.t.ui->messages.empty());
    EXPECT_TRUE(i.t.os.started.empty());
}

// The work folder was refused at start-up: the setup starts nothing and leaves no folder behind,
// not even in the current folder.
TEST(SqlServerInstallation, WithoutAWorkFolderNothingStarts) {
    Installation i;
    i.allPrerequisites();
    i.put("SQLEXPRWT_x64_ENU/ConfigurationFile.INI", "[OPTIONS]\nINSTANCENAME=\"VELTAR\"\n");
    // An empty FTemp2 stands for the refused work folder; no SQLEXPRESS folder may appear in the
    // current folder either.
    i.s.FTemp2.clear();
    i.t.app->pages.installSqlExpress();
    EXPECT_TRUE(i.t.os.started.empty());
    EXPECT_FALSE(fs::exists("SQLEXPRESS"));
    EXPECT_EQ(i.messages(), std::vector<std::string>{"SQL server nelze nainstalovat: pracovní složka programu není "
                                                     "k dispozici (důvod je v souboru vurazavur.log)."});
}

TEST(SqlServerInstallation, ExpressTakesTheNewInstanceAfterASuccessfulSetup) {
    struct Case {
        int exitCode;
        bool installed;
        std::string label;
        std::vector<std::string> messages;
    };
    const std::string instance = "Název sql serveru \".\\veltar\", uživatel \"sa\", heslo \"k\"";
    // 3010 adds a restart message before the instance message; 1603 reports the error and takes no
    // instance.
    const Case cases[] = {
        {0, true, "Instalace SQL serveru 2017 express dokončena", {instance}},
        {3010, true, "Instalace SQL serveru 2017 express dokončena",
         {"Instalace je dokončena. Pro její dokončení je nutné restartovat počítač.", instance}},
        {1603, false, "Instalace SQL serveru 2017 express se nezdařila",
         {"Instalační program Setup.exe skončil s chybou 1603."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        Installation i;
        i.allPrerequisites();
        // INSTANCENAME "VELTAR" becomes the server ".\veltar" in lower case; the user sa becomes
        // FJmeno "SA", and the password comes from SAPWD.
        i.put("SQLEXPRWT_x64_ENU/ConfigurationFile.INI", "[OPTIONS]\nINSTANCENAME=\"VELTAR\"\nSAPWD=\"k\"\n");
        i.t.os.exitCode = c.exitCode;
        i.t.ui->views.pages.show(Page::start);
        i.t.app->pages.installSqlExpress();

        ASSERT_EQ(i.t.os.started.size(), 1u);
        const std::string folder = i.package("SQLEXPRWT_x64_ENU") + kSeparator;
        // The Setup.exe path is quoted because the kit folder name contains a blank.
        EXPECT_EQ(i.t.os.started[0].commandLine, "\"" + folder + "Setup.exe\" /ConfigurationFile=ConfigurationFile.INI");
        EXPECT_EQ(i.t.os.started[0].workingFolder, folder);
        EXPECT_EQ(i.t.ui->views.start.kits[Kit::sqlExpress].setup, c.label);
        EXPECT_EQ(i.messages(), c.messages);
        EXPECT_EQ(i.t.ui->views.start.kits[Kit::sqlExpress].setupDone, c.installed);
        EXPECT_EQ(i.t.ui->views.start.kits[Kit::sqlExpress].offered, !c.installed);
        EXPECT_TRUE(i.t.ui->views.start.actionsEnabled);
        // The SQLEXPRESS folder under TEMP is created whatever the setup's result.
        EXPECT_TRUE(fs::is_directory(i.t.dir / "TEMP" / "SQLEXPRESS"));
        EXPECT_EQ(i.s.mode.behavesAsAutoStart(), c.installed);
        EXPECT_EQ(i.s.FServer, c.installed ? ".\\veltar" : "");
        if (c.installed) {
            EXPECT_EQ(i.s.FJmeno, "SA");
            EXPECT_EQ(i.s.FPassword, "k");
            EXPECT_EQ(i.s.configuredDatabase, "ZDATA_INSTALC");
        }
        // The box shows the operator the password; its copy in the log masks it, one letter as it is.
        EXPECT_FALSE(i.t.logHas("heslo \"k\""));
        EXPECT_EQ(i.t.logHas("uživatel \"sa\", heslo \"*****\""), c.installed);
    }
}

// The start page comes back after the instance is installed, not after a failed setup.
TEST(SqlServerInstallation, TheStartPageShowsAgainOnlyAfterTheInstallation) {
    // From the choice page, success returns to the start page and failure stays on the choice
    // page.
    for (const auto& [exitCode, page] : {std::pair{0, Page::start}, std::pair{1603, Page::choice}}) {
        SCOPED_TRACE(exitCode);
        Installation i;
        i.allPrerequisites();
        i.t.os.exitCode = exitCode;
        i.t.ui->views.pages.show(Page::choice);
        i.t.app->pages.installSqlExpress();
        EXPECT_EQ(i.t.ui->views.pages.current(), page);
    }
}

TEST(SqlServerInstallation, WithoutThePasswordInTheSetupFileTheLoginAsksForIt) {
    Installation i;
    i.allPrerequisites();
    // No ConfigurationFile.INI: the default instance is still taken and written to the ini, but
    // without a password the login must ask for it, so there is no auto start.
    i.t.app->pages.installSqlExpress();
    EXPECT_EQ(i.messages(), (std::vector<std::string>{
                                "Název sql serveru \".\\veltar\", uživatel \"sa\". Heslo uživatele sa zadejte při "
                                "přihlášení (instalační soubor ConfigurationFile.INI ho neobsahuje)."}));
    EXPECT_FALSE(i.s.mode.behavesAsAutoStart());
    EXPECT_EQ(i.s.FPassword, "");
    EXPECT_EQ(_ReadIni("SQL", "SERVER", i.t.settings.file), ".\\veltar");
}

TEST(SqlServerInstallation, AMissingPrerequisiteGivesTheButtonBack) {
    Installation i;
    // MSI 3.1 with no update package: nothing starts, the kit buttons come back enabled and the
    // cursor is reset.
    i.t.os.versions[kMsiExec] = {(3u << 16) | 1, 0};
    i.put("SQLEXPRWT_x64_ENU/Setup.exe");
    i.put("ManagementStudio/SSMS-Setup-ENU.exe");
    i.t.app->pages.installSqlExpress();
    EXPECT_TRUE(i.t.os.started.empty());
    EXPECT_TRUE(i.t.ui->views.start.kits[Kit::sqlExpress].offered);
    EXPECT_TRUE(i.t.ui->views.start.kits[Kit::sqlExpress].enabled);
    EXPECT_TRUE(i.t.ui->views.start.kits[Kit::managementStudio].enabled);
    EXPECT_EQ(i.t.ui->cursor, Ui::Cursor::Default);
}

TEST(SqlServerInstallation, ManagementStudioAndTheClient) {
    Installation i;
    i.allPrerequisites();
    i.t.app->pages.installManagementStudio();
    ASSERT_EQ(i.t.os.started.size(), 1u);
    const std::string folder = i.package("ManagementStudio") + kSeparator;
    // Management Studio runs with /s /w and changes no server settings.
    EXPECT_EQ(i.t.os.started[0].commandLine, "\"" + folder + "SSMS-Setup-ENU.exe\" /s /w");
    EXPECT_EQ(i.t.ui->views.start.kits[Kit::managementStudio].setup, "Instalace Management Studia 2017 dokončena");
    EXPECT_FALSE(i.t.ui->views.start.kits[Kit::managementStudio].offered);
    EXPECT_EQ(i.s.FServer, "");
    EXPECT_TRUE(i.t.ui->messages.empty());

    // installClient reports a missing INSTDISK.EXE, then a failing exit code with the file name.
    i.setup.installClient();
    EXPECT_EQ(i.messages(), std::vector<std::string>{"Nenalezen soubor INSTDISK.EXE. Instalace přerušena"});
    i.put("INSTDISK.EXE");
    i.t.os.exitCode = 1603;
    i.setup.installClient();
    EXPECT_EQ(i.t.os.started.back().program, i.package("INSTDISK.EXE"));
    EXPECT_EQ(i.messages().back(), "Instalační program INSTDISK.EXE skončil s chybou 1603.");
}

}  // namespace
}  // namespace vz
