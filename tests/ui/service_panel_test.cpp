#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "app/installer.h"
#include "fakes/installer_access.h"
#include "fakes/fake_os.h"
#include "fakes/fake_server.h"
#include "fakes/temp_dir.h"
#include "support/engine_thread.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/main_window.h"

namespace vz {
namespace {

// The service controls of the side panel, wired as the window wires them: what the operator
// changes lands in the record of the current database; filling the panel writes nothing back.
TEST(ServicePanel, OperatorEditsLandInTheRecordAndFillingThePanelDoesNot) {
    test::TempDir dir;
    test::FakeServer server;
    test::FakeOs os;
    auto factory = server.factory();
    ui::MainWindow window;
    Settings settings;
    Installer program{dir / "vurazavur", settings, window, os, *factory};
    InstallerParts& installer = test::InstallerAccess::parts(program);
    EngineThread engine{installer.calls};
    ui::EngineOperations operations{window, engine};
    ui::connectHandlers(window, program, operations);
    installer.log.sendErrorsToLogOnly(true);   // the level query finds no server: its report goes to the log, not a box
    RunState& s = installer.state;
    s.FVerze = 15;
    DBZemo firma{"FIRMA"};
    firma.InstalSluzba = true;
    firma.CestaSluzba = (dir / "sluzba").string() + "/";
    s.FSeznamDBZemo = {firma};
    window.setItems("dxListBox", {"FIRMA"});
    window.setValue("dxListBox", 0);

    installer.catalogue.showCurrentDatabase();
    EXPECT_EQ(s.FSeznamDBZemo[0], firma);

    auto* install = window.findChild<QCheckBox*>("Ch_InstalSluzba");
    auto* folder = window.findChild<QLineEdit*>("E_CestaSluzba");
    ASSERT_TRUE(install && folder);
    ASSERT_TRUE(install->isChecked());
    install->setChecked(false);
    folder->setText("D:\\Sluzby\\Firma\\");
    EXPECT_FALSE(s.FSeznamDBZemo[0].InstalSluzba);
    EXPECT_EQ(s.FSeznamDBZemo[0].CestaSluzba, "D:\\Sluzby\\Firma\\");
}

}  // namespace
}  // namespace vz
