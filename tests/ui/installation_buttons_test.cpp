#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProgressBar>

#include "app/installer.h"
#include "fakes/fake_os.h"
#include "fakes/fake_server.h"
#include "fakes/temp_dir.h"
#include "support/engine_thread.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/main_window.h"
#include "ui/marshalling_ui.h"

namespace vz {
namespace {

// "Instalace Management Studia 2017", wired as the window wires it: the setup runs on the engine
// thread, and afterwards the button stays hidden over a full, no longer moving bar.
TEST(InstallationButtons, ManagementStudioRunsBehindItsBarAndLeavesItFull) {
    test::TempDir dir;
    test::FakeServer server;
    test::FakeOs os;
    os.versions["C:\\Windows\\System32\\MSIEXEC.exe"] = {5u << 16, 0};
    os.registry["HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1|"] = "";
    os.registry["HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5|version"] = "3.5.30729.01";
    auto factory = server.factory();
    ui::MainWindow window;
    ui::MarshallingUi marshalled(window);
    Installer installer{dir / "vurazavur", marshalled, os, *factory};
    EngineThread engine{installer.calls};
    ui::EngineOperations operations{window, engine};
    ui::connectHandlers(window, installer, operations);
    installer.state.FTemp = dir.path().string();
    installer.pages.SetProgressBar("PBMSInstall", "LMSInstall", "BMSInstall");

    auto* button = window.findChild<QAbstractButton*>("BMSInstall");
    auto* bar = window.findChild<QProgressBar*>("PBMSInstall");
    ASSERT_TRUE(button && bar);
    EXPECT_EQ(bar->maximum(), 0);   // moving
    button->click();
    operations.waitUntilIdle();

    ASSERT_EQ(os.started.size(), 1u);
    EXPECT_NE(os.started[0].commandLine.find("SSMS-Setup-ENU.exe"), std::string::npos);
    EXPECT_TRUE(os.started[0].wait);
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(window.text("LMSInstall"), "Instalace Management Studia 2017 dokončena");
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_TRUE(window.isEnabled("B_Instal"));
}

}  // namespace
}  // namespace vz
