#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProgressBar>

#include "ui/program_fixture.h"

namespace vz {
namespace {

// "Instalace Management Studia 2017", wired as the window wires it: the setup runs on the engine
// thread, and afterwards the button stays hidden over a full, no longer moving bar.
TEST(InstallationButtons, ManagementStudioRunsBehindItsBarAndLeavesItFull) {
    test::Program p;
    p.os.versions["C:\\Windows\\System32\\MSIEXEC.exe"] = {5u << 16, 0};
    p.os.registry["HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1|"] = "";
    p.os.registry["HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5|version"] = "3.5.30729.01";
    p.installer.state.FTemp = p.dir.path().string();
    p.installer.pages.SetProgressBar("PBMSInstall", "LMSInstall", "BMSInstall");

    auto* button = p.window.findChild<QAbstractButton*>("BMSInstall");
    auto* bar = p.window.findChild<QProgressBar*>("PBMSInstall");
    ASSERT_TRUE(button && bar);
    EXPECT_EQ(bar->maximum(), 0);   // moving
    button->click();
    p.operations.waitUntilIdle();

    ASSERT_EQ(p.os.started.size(), 1u);
    EXPECT_NE(p.os.started[0].commandLine.find("SSMS-Setup-ENU.exe"), std::string::npos);
    EXPECT_TRUE(p.os.started[0].wait);
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(p.window.text("LMSInstall"), "Instalace Management Studia 2017 dokončena");
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_TRUE(p.window.isEnabled("B_Instal"));
}

}  // namespace
}  // namespace vz
