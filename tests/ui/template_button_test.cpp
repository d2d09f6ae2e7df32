#include <gtest/gtest.h>

#include <QAbstractButton>

#include "ui/program_fixture.h"

namespace vz {
namespace {

// "Jen tabulky", wired as the window wires it, refills the template tables of the selected
// database between switching its constraints off and on.
TEST(TemplateButton, JenTabulkyRefillsTheSelectedDatabase) {
    test::Program p;
    p.installer.log.sendErrorsToLogOnly(true);
    p.window.setItems("dxListBox", {"FIRMA"});
    p.window.setSelected("dxListBox", 0, true);

    auto* button = p.window.findChild<QAbstractButton*>("B_JenTabulky");
    ASSERT_NE(button, nullptr);
    button->click();   // runs on the engine thread
    p.operations.waitUntilIdle();

    EXPECT_EQ(p.server.countContaining("select Name,xtype from sysobjects where (XTYPE = 'U')"), 1);   // off
    EXPECT_EQ(p.server.countContaining("WHERE (is_disabled = 1 OR is_not_trusted = 1"), 1);             // on
    EXPECT_EQ(p.server.countContaining("select max(verze) from T09Verze where poradi =4"), 1);
    EXPECT_EQ(p.installer.state.configuredDatabase, "FIRMA");
}

}  // namespace
}  // namespace vz
