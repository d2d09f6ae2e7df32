/*
 * Tests the prerequisite detection in Environment against a fake operating system from
 * test::TestApp. Most tests set fake facts such as file versions, registry values, the Windows
 * version code or processor widths. They then call one detection method and check both its result
 * and the line it reported to the recorded side panel. Detection gives every case a fresh fake
 * app, so no panel line or log carries over. The last test reads the log written during start-up
 * to confirm the order of the detection steps.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "fakes/test_app.h"
#include "setup/environment.h"

namespace vz {
namespace {

using test::kNetKey;
using test::kPowerShellKey;

// Fresh fake application per use, with references into it. Members initialise in declaration
// order, so `t` must stay first: `env`, `ui` and `panel` are all taken from it.
struct Detection {
    test::TestApp t;
    Environment& env = t.app->environment;
    test::ScriptedUi& ui = *t.ui;
    test::RecordedSidePanel& panel = t.ui->views.side;

    // The line of `prerequisite`; fails the test when the core never told of it.
    const test::RecordedSidePanel::Line& line(Prerequisite prerequisite) const {
        // find rather than operator[], so looking up a line never inserts an empty one that would
        // hide a missing report.
        const auto told = panel.prerequisites.find(prerequisite);
        if (told == panel.prerequisites.end()) throw std::runtime_error("the line was never told of");
        return told->second;
    }

    // Sets the fake file version of MSIEXEC.exe as two 32-bit words, each holding two 16-bit
    // parts: ms (5<<16)|0 and ls (7601<<16)|17514 show as 5.0.7601.17514.
    void msiexec(std::uint32_t ms, std::uint32_t ls) { t.os.versions["C:\\Windows\\System32\\MSIEXEC.exe"] = {ms, ls}; }
};

TEST(Environment, WindowsInstallerVersionIsComparedAsTextOnThreeCharacters) {
    struct Case {
        std::uint32_t ms, ls;
        bool current;
        std::string label;
    };
    // The cases lie on both sides of the 4.5 threshold: 5.0 and 4.5 count as current, 3.1 and 4.0
    // do not.
    const Case cases[] = {
        {(5u << 16) | 0, (7601u << 16) | 17514, true, "MSI version 5.0.7601.17514 - Je instalován"},
        {(4u << 16) | 5, (6002u << 16) | 18005, true, "MSI version 4.5.6002.18005 - Je instalován"},
        {(3u << 16) | 1, (4000u << 16) | 2435, false, "MSI version 3.1.4000.2435 - Není instalována verze 4.5"},
        {(4u << 16) | 0, 0, false, "MSI version 4.0.0.0 - Není instalována verze 4.5"},
    };
    for (const Case& c : cases) {
        Detection d;
        d.msiexec(c.ms, c.ls);
        d.env.MSIVer();
        EXPECT_EQ(d.line(Prerequisite::windowsInstaller).text, c.label);
        EXPECT_EQ(d.line(Prerequisite::windowsInstaller).missing, !c.current) << c.label;
    }
    // No MSIEXEC.exe (or no version in it): an empty version, below 4.5.
    Detection d;
    // With no version registered, MSIVer returns empty and the label keeps the double blank where
    // the version would stand.
    EXPECT_EQ(d.env.MSIVer(), "");
    EXPECT_EQ(d.line(Prerequisite::windowsInstaller).text, "MSI version  - Není instalována verze 4.5");
    EXPECT_FALSE(windowsInstallerIsCurrent(""));
}

TEST(Environment, NetFrameworkNeedsTheServicePackVersion) {
    struct Case {
        std::string version, clientVersion;
        bool present;
    };
    // A full framework value with build 30729 is enough, the older build 21022 is not, and a
    // client-subkey Version alone also counts; the last case has neither.
    const Case cases[] = {{"3.5.30729.01", "", true}, {"3.5.21022.08", "", false}, {"", "3.5.30729.4926", true}, {"", "", false}};
    for (const Case& c : cases) {
        Detection d;
        d.t.os.registry[std::string(kNetKey) + "|version"] = c.version;
        if (!c.clientVersion.empty()) d.t.os.registry[std::string(kNetKey) + "\\Client|Version"] = c.clientVersion;
        EXPECT_EQ(d.env.netframework351SP1(), c.present) << c.version << c.clientVersion;
        // A missing framework leaves the page's own text (how the server's setup brings it).
        if (c.present) {
            EXPECT_EQ(d.line(Prerequisite::netFramework).text, ".NetFramework 3.51 SP1 - Je instalován");
            EXPECT_FALSE(d.line(Prerequisite::netFramework).missing);
        } else {
            // Count 0 means the detection never sent a line for the framework, so whatever the
            // page showed stays.
            EXPECT_EQ(d.panel.prerequisites.count(Prerequisite::netFramework), 0u);
        }
    }
    // Without the key nothing is read, and nothing is logged as missing.
    Detection d;
    EXPECT_FALSE(d.env.netframework351SP1());
    EXPECT_FALSE(d.t.logHas("nenalezen v registrech"));
}

TEST(Environment, PowerShellIsTheRegistryKey) {
    for (const bool present : {true, false}) {
        Detection d;
        // Only the key is created, with an empty value name and empty content, so its existence
        // alone must decide.
        if (present) d.t.os.registry[std::string(kPowerShellKey) + "|"] = "";
        EXPECT_EQ(d.env.PowerShell(), present);
        EXPECT_EQ(d.line(Prerequisite::powerShell).text,
                  present ? "Windows powerShell 1.0 - Je instalován" : "Windows powerShell 1.0 - Není instalován");
        EXPECT_EQ(d.line(Prerequisite::powerShell).missing, !present);
    }
}

TEST(Environment, WindowsEightAndServer2012SkipThePrerequisitesAndWindowsTenChecksThem) {
    // Codes 19 and 20 make PowerShell and .NET report present and MSIVer report empty without
    // reading anything, while their lines are blanked but still shown.
    for (const int code : {19, 20}) {
        Detection d;
        d.t.os.versionCode = code;
        d.env.showWindowsName();
        EXPECT_TRUE(d.env.FWin8());
        EXPECT_EQ(d.ui.views.side.systemName, code == 19 ? "Windows 8" : "Windows server 2012");
        EXPECT_TRUE(d.env.PowerShell());
        EXPECT_TRUE(d.env.netframework351SP1());
        EXPECT_EQ(d.env.MSIVer(), "");
        for (const Prerequisite p : {Prerequisite::windowsInstaller, Prerequisite::powerShell, Prerequisite::netFramework}) {
            EXPECT_EQ(d.line(p).text, "");
            EXPECT_FALSE(d.line(p).hidden);
        }
    }
    Detection d;
    d.t.os.versionCode = 0;
    d.t.os.version.name = "Windows 10 Pro";
    d.env.showWindowsName();
    EXPECT_FALSE(d.env.FWin8());
    // An unrecognised code (0) shows the raw name followed by a blank where a service pack would
    // go.
    EXPECT_EQ(d.ui.views.side.systemName, "Windows 10 Pro ");
    EXPECT_FALSE(d.env.PowerShell());
    EXPECT_FALSE(d.env.netframework351SP1());
    // A service pack text "Service Pack 1" is shortened to "SP1" after the name.
    d.t.os.version = {2, 6, 1, 7601, "Service Pack 1", 1, "Windows 7 Professional"};
    d.t.os.versionCode = 17;
    d.env.showWindowsName();
    EXPECT_EQ(d.ui.views.side.systemName, "Windows 7 Professional SP1");
}

TEST(Environment, WidthsAreShownAsTheyAreDetected) {
    Detection d;
    // Processor and system widths are detected independently: a 64-bit CPU under a 32-bit system
    // shows both as they are.
    d.t.os.cpu64 = true;
    d.t.os.os64 = false;
    EXPECT_TRUE(d.env.Je64Bit());
    EXPECT_FALSE(d.env.Je64BitOS());
    EXPECT_EQ(d.ui.views.side.processorWidth, "64bit");
    EXPECT_EQ(d.ui.views.side.systemWidth, "32bit");
}

TEST(Environment, OutsideWindowsThePanelTellsTheSystemAndHidesTheWindowsOnlyParts) {
    test::TestApp t;
    // With windowsPrograms off, start-up shows the raw system name and hides the three
    // Windows-only prerequisite lines and the kits.
    t.os.windowsPrograms = false;
    t.os.version.name = "Debian GNU/Linux 12 (bookworm)";
    t.app->startup.initialize({}, "DATECOMPILE:202405091001");
    test::ScriptedUi& ui = *t.ui;
    EXPECT_EQ(ui.views.side.systemName, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(ui.views.side.computer, "PC01");
    EXPECT_EQ(ui.views.side.processorWidth, "64bit");
    EXPECT_TRUE(ui.views.side.computerFacts);
    for (const Prerequisite p : {Prerequisite::windowsInstaller, Prerequisite::powerShell, Prerequisite::netFramework})
        EXPECT_TRUE(ui.views.side.prerequisites[p].hidden);
    EXPECT_TRUE(ui.views.start.kitsHidden);
    EXPECT_TRUE(ui.views.start.listingOffered);
}

TEST(Environment, StartUpDetectsInItsOrder) {
    test::TestApp t;
    // The ini is written before start-up so that the settings are in place when initialize reads
    // them.
    t.writeIni("[DEBUG]\nPriorita=9\n");
    t.os.versionCode = 19;
    t.app->startup.initialize({}, "DATECOMPILE:202405091001");
    std::vector<std::string> order;
    // Start-up folds the first lines into the cumulative log.
    std::istringstream log(t.dir.read("vurazavur.log") + t.logText());
    for (std::string line; std::getline(log, line);)
        if (const auto at = line.find(" Z TFrm_srvMain."); at != std::string::npos) {
            // Drop the blank before the marker. " Z TFrm_srvMain." is found with its leading
            // blank, and "Z TFrm_srvMain." is 15 characters, so substr(15) leaves the method name.
            line = line.substr(at + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            const std::string name = line.substr(15);
            // Only these six names are collected, so other logged methods cannot disturb the order
            // check.
            for (const char* step : {"Je64Bit", "Je64BitOS", "MSIVer", "kwGetWindowsVersion", "PowerShell",
                                     "netframework351SP1"})
                if (name == step) order.push_back(name);
        }
    EXPECT_EQ(order, (std::vector<std::string>{"Je64Bit", "Je64BitOS", "MSIVer", "kwGetWindowsVersion", "PowerShell",
                                               "netframework351SP1"}));
    // The Windows Installer line is filled before Windows 8 is known.
    EXPECT_EQ(t.ui->views.side.prerequisites[Prerequisite::windowsInstaller].text, "MSI version  - Není instalována verze 4.5");
    // Code 19 is known by the time PowerShell runs, so its line is left empty.
    EXPECT_EQ(t.ui->views.side.prerequisites[Prerequisite::powerShell].text, "");
    EXPECT_TRUE(t.ui->views.side.computerFacts);
}

}  // namespace
}  // namespace vz
