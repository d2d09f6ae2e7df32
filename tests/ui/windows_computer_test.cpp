#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/installer.h"
#include "fakes/fake_server.h"
#include "fakes/installer_access.h"
#include "fakes/temp_dir.h"
#include "program_fixture.h"
#include "platform/platform_os.h"
#include "support/engine_thread.h"
#include "support/file_utils.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/main_window.h"

// The window on Windows itself, where the computer answers for itself (the platform port, not a
// stand-in): the Windows panel tells the system and the installer pieces it has, the
// installations that only Windows can run are offered, and so is the service. The start page is
// kept as a picture of the build, as the window system drew it.
namespace vz {
namespace {

namespace fs = std::filesystem;

struct WindowsComputer {
    fs::path cwd = fs::current_path();
    test::TempDir dir;
    test::FakeServer server;
    std::unique_ptr<Os> os = createPlatformOs();
    std::unique_ptr<db::ConnectionFactory> factory = server.factory();
    ui::MainWindow window;
    Settings settings;
    Installer program{dir / "vurazavur", settings, window, *os, *factory};
    InstallerParts& installer = test::InstallerAccess::parts(program);
    EngineThread engine{installer.calls};
    ui::EngineOperations operations{window, engine};

    WindowsComputer() {
        dir.write("verze.txt", "v:2.1 ; 202405091001\r\n");
        ui::connectHandlers(window, program, operations);
    }
    ~WindowsComputer() {
        operations.waitUntilIdle();
        fs::current_path(cwd);
    }
};

TEST(WindowsComputer, StartPageShowsTheComputersOwnPanelAndTheWindowsInstallations) {
    std::vector<QString> boxes;   // outlives the window, whose timer fills it
    WindowsComputer w;
    // Each box the start shows is answered as the operator would for the picture: "No" to a
    // question (a driver offer), "OK" to a message.
    test::answerBoxes(&w.window, QMessageBox::No, &boxes);
    w.installer.startup.initialize({}, "DATECOMPILE:202405091001");
    fs::current_path(w.cwd);
    w.window.resize(980, 660);
    w.window.show();
    w.window.showPage("Tab_Uvod");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    QTest::qWait(200);

    EXPECT_TRUE(w.os->runsWindowsPrograms());
    EXPECT_TRUE(w.window.isVisible("Panel_OS"));
    EXPECT_NE(w.window.text("L_WinOS").find("Windows"), std::string::npos) << w.window.text("L_WinOS");
    // The Windows installer's own version, read from msiexec.exe of this computer.
    EXPECT_EQ(w.window.text("L_MSI").rfind("MSI version ", 0), 0u) << w.window.text("L_MSI");
    for (const char* offered : {"L_MSI", "B_SQLExpress", "BMSInstall", "B_IstalaceKlienta", "GB_SQLServer", "B_Instal"})
        EXPECT_TRUE(w.window.isVisible(offered)) << offered;
    // A computer without the SQL Server driver hears so at start, naming the key that would fetch it.
    for (const QString& text : boxes)
        EXPECT_TRUE(text.contains("ODBCURL")) << text.toStdString();

    const QPixmap picture = w.window.screen()->grabWindow(w.window.winId());
    const QImage image = picture.toImage();
    ASSERT_FALSE(image.isNull());
    // Drawn, not a blank rectangle: the page's pixels differ from its corner's.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; y += 7)
        for (int x = 0; x < image.width() && !drawn; x += 7) drawn = image.pixel(x, y) != image.pixel(0, 0);
    EXPECT_TRUE(drawn);
    const fs::path folder = pathFromUtf8(QCoreApplication::applicationDirPath().toStdString()) / "ui-render";
    fs::create_directories(folder);
    const fs::path file = folder / "Tab_Uvod_Windows.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(utf8Of(file)))) << utf8Of(file);
    w.window.hide();
}

// The service goes with a database only where its installer can run: on Windows the button is
// usable for a database whose service is not installed anywhere yet.
TEST(WindowsComputer, ServiceButtonIsUsableForADatabaseWithoutItsService) {
    WindowsComputer w;
    w.installer.log.sendErrorsToLogOnly(true);   // the level queries answer nothing; their reports go to the log
    RunState& s = w.installer.state;
    s.FVerze = 15;
    test::connectMaster(w.installer);
    w.window.setText("L_NazevPocitace", "TENTO");
    s.FSeznamDBZemo = {DBZemo{"FIRMA"}};
    w.window.setItems("dxListBox", {"FIRMA"});
    w.window.showPage("Tab_Vyber");
    w.window.show();
    auto* list = w.window.findChild<QListWidget*>("dxListBox");
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(w.window.text("B_InstalSluzby"), "Instalace služby");
    EXPECT_TRUE(w.window.isEnabled("B_InstalSluzby"));
    w.window.hide();
}

}  // namespace
}  // namespace vz
