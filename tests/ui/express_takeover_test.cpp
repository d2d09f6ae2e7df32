#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "ui/program_fixture.h"

namespace vz {
namespace {

// SQL Server Express installed from the start page takes the new instance as the server. The
// window activated again afterwards (the operator switching back to it) starts nothing; the
// next "Reinstalace" logs in to the new instance with its known login, without the dialog.
TEST(ExpressTakeover, ActivationStartsNothingAndReinstalaceLogsInToTheNewInstance) {
    test::Program p;
    RunState& s = p.installer.state;
    p.os.versions["C:\\Windows\\System32\\MSIEXEC.exe"] = {5u << 16, 0};
    p.os.registry["HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1|"] = "";
    p.os.registry["HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5|version"] = "3.5.30729.01";
    s.FTemp = p.dir.path().string();
    s.FTemp2 = (p.dir / "work").string();   // as start-up prepares it
    std::filesystem::create_directories(p.dir / "SQLEXPRWT_x64_ENU");
    std::ofstream(p.dir / "SQLEXPRWT_x64_ENU" / "ConfigurationFile.INI") << "[OPTIONS]\nSAPWD=\"k\"\n";
    bool dialogShown = false;
    p.installer.credentials.interactiveLogin = [&] {
        dialogShown = true;
        return false;
    };
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->button(QMessageBox::Ok)->click();
    });
    boxes.start(20);
    p.window.show();

    p.window.findChild<QAbstractButton*>("B_SQLExpress")->click();
    p.operations.waitUntilIdle();
    ASSERT_EQ(s.FServer, ".\\veltar");
    p.window.hide();
    p.window.show();
    emit p.window.activated();
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.operations.running());
    EXPECT_FALSE(s.mode.selfStartPosted());
    EXPECT_EQ(p.server.openedConnections(), 0);

    p.window.findChild<QAbstractButton*>("B_Instal")->click();
    p.operations.waitUntilIdle();
    EXPECT_FALSE(dialogShown);
    ASSERT_TRUE(s.ADC_master->connected());
    EXPECT_NE(s.ADC_master->connectionString().find(".\\veltar"), std::string::npos) << s.ADC_master->connectionString();
    EXPECT_EQ(s.FJmeno, "SA");
    EXPECT_EQ(p.window.currentPage(), "Tab_Vyber");
}

}  // namespace
}  // namespace vz
