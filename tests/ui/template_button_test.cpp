#include <gtest/gtest.h>

#include <QAbstractButton>

#include "app/installer.h"
#include "fakes/fake_os.h"
#include "fakes/fake_server.h"
#include "fakes/temp_dir.h"
#include "support/unit_vars.h"
#include "support/engine_thread.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/main_window.h"
#include "ui/marshalling_ui.h"

namespace vz {
namespace {

// "Jen tabulky", wired as the window wires it, refills the template tables of the selected
// database between switching its constraints off and on.
TEST(TemplateButton, JenTabulkyRefillsTheSelectedDatabase) {
    test::TempDir dir;
    test::FakeServer server;
    test::FakeOs os;
    auto factory = server.factory();
    ui::MainWindow window;
    ui::MarshallingUi marshalled(window);
    Installer installer{dir / "vurazavur", marshalled, os, *factory};
    EngineThread engine{installer.calls};
    ui::EngineOperations operations{window, engine};
    ui::connectHandlers(window, installer, operations);
    JenDoLogu = true;
    window.setItems("dxListBox", {"FIRMA"});
    window.setSelected("dxListBox", 0, true);

    auto* button = window.findChild<QAbstractButton*>("B_JenTabulky");
    ASSERT_NE(button, nullptr);
    button->click();   // runs on the engine thread
    operations.waitUntilIdle();
    JenDoLogu = false;

    EXPECT_EQ(server.countContaining("select Name,xtype from sysobjects where (XTYPE = 'U')"), 2);   // off, on
    EXPECT_EQ(server.countContaining("select max(verze) from T09Verze where poradi =4"), 1);
    EXPECT_EQ(installer.state.FRei_databaze, "FIRMA");
}

}  // namespace
}  // namespace vz
