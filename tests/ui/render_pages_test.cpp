/*
 * Builds the installer the way the program does, from fakes for the server, the computer and the
 * folder, with the window's handlers connected, then runs its startup. One test fills the labels,
 * lists and grids with mid-session values and visits each page and dialog, saving a picture and
 * checking captions after each. The other starts the same setup as a non-Windows computer and
 * checks which start-page controls are hidden. Every picture goes through save, which grabs the
 * widget and checks the written file.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <filesystem>

#include "app/installer.h"
#include "fakes/installer_access.h"
#include "fakes/fake_os.h"
#include "fakes/fake_server.h"
#include "fakes/temp_dir.h"
#include "ui/database_dialog.h"
#include "ui/debug_window.h"
#include "support/engine_thread.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/log_viewer.h"
#include "ui/main_window.h"
#include "ui/srv_password_dialog.h"

// Renders every page and dialog to PNG files in <build folder>/ui-render, so that the look can
// be reviewed, and checks what a reviewer would look for first: every caption fits its button.
namespace vz {
namespace {

namespace fs = std::filesystem;

// The folder sits beside the test executable; create_directories does nothing when it already
// exists, so each call may safely repeat it.
fs::path renderFolder() {
    const fs::path folder = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "ui-render";
    fs::create_directories(folder);
    return folder;
}

// Hidden and captionless buttons are skipped. A 2-pixel tolerance applies: a 98-pixel button with
// a 100-pixel size hint passes, a 97-pixel one fails.
void expectCaptionsFit(QWidget* root, const std::string& where) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(root) || b->text().isEmpty()) continue;
        EXPECT_GE(b->width(), b->sizeHint().width() - 2) << where << ": " << b->objectName().toStdString();
    }
}

// Pending events are processed first, so layouts and painting are done before the grab.
void save(QWidget* w, const std::string& name) {
    QApplication::processEvents();
    const fs::path file = renderFolder() / (name + ".png");
    // A failed save stops only this helper, not the calling test; the size check then flags an
    // implausibly small file.
    ASSERT_TRUE(w->grab().save(QString::fromStdString(file.string()))) << file;
    EXPECT_GT(fs::file_size(file), 1000u) << file;
}

// Members are built in declaration order, which the constructors need: the installer takes the
// folder, settings, window, computer and factory, the engine takes the installer's calls, the
// operations take the window and engine.
struct Window {
    // Captured first so the constructor can restore the working folder after startup.
    std::filesystem::path cwd = std::filesystem::current_path();
    test::TempDir dir;
    test::FakeServer server;
    test::FakeOs os;
    std::unique_ptr<db::ConnectionFactory> factory = server.factory();
    ui::MainWindow window;
    Settings settings;
    Installer program{dir / "vurazavur", settings, window, os, *factory};
    InstallerParts& installer = test::InstallerAccess::parts(program);
    EngineThread engine{installer.calls};
    ui::EngineOperations operations{window, engine};

    // `windows` false: the computer is the Linux stand-in, without Windows programs.
    explicit Window(bool windows = true) {
        // The computer's name follows the flag, while the installer version and registry entries
        // are set in both cases.
        os.windowsPrograms = windows;
        os.version.name = windows ? "Windows 10 Pro" : "Debian GNU/Linux 12 (bookworm)";
        os.versions["C:\\Windows\\System32\\MSIEXEC.exe"] = {5u << 16, (22621u << 16) | 1};
        os.registry["HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1|"] = "";
        dir.write("verze.txt", "v:2.1 ; 202405091001\r\n");
        // Handlers are connected before startup so that startup works through a wired window.
        ui::connectHandlers(window, program, operations);
        installer.startup.initialize({}, "DATECOMPILE:202405091001");
        std::filesystem::current_path(cwd);
        window.resize(980, 660);
    }
};

// The label values stand for a session in progress; each page is shown, saved and then checked for
// captions.
TEST(RenderPages, EveryPageAndDialog) {
    Window w;
    ui::MainWindow& m = w.window;
    // What the pages show in the middle of a session.
    m.setText("L_NazevSQL", "SRV01\\ZEMO");
    m.setText("L_verze", "15.00.2000");
    m.setText("L_64", "64bit");
    m.setText("L_OS", "64bit");
    m.show();

    m.showPage("Tab_Uvod");
    save(&m, "Tab_Uvod");
    expectCaptionsFit(&m, "Tab_Uvod");

    m.setItems("dxListBox", {"FIRMA", "FIRMA_TEST", "Zemedelska_as"});
    m.setSelected("dxListBox", 0, true);
    m.setText("L_NazevDatabaze", "FIRMA");
    m.setText("L_level", "110");
    m.setVisible("B_ZmenaLevel", true);
    m.setChecked("Ch_backup", true);
    m.setChecked("Ch_InstalSluzba", true);
    m.setText("E_CestaSluzba", "C:\\VELTAR\\ZEMOSLUZBA_FIRMA\\");
    m.showPage("Tab_Vyber");
    save(&m, "Tab_Vyber");
    expectCaptionsFit(&m, "Tab_Vyber");

    m.setGridRows("DBG_WHO2", {"ProgramName", "HostName", "Login", "SPID"},
                  {{"ZEMO", "UCTARNA1", "novakova", "61  "}, {"ZEMO", "SKLAD", "dvorak", "58  "},
                   {"Microsoft SQL Server Management Studio", "PC-ADMIN", "sa", "72  "}});
    m.showPage("Tab_Uzivatele");
    save(&m, "Tab_Uzivatele");
    expectCaptionsFit(&m, "Tab_Uzivatele");

    m.setItems("dx_seznam", {"FIRMA", "FIRMA_TEST"});
    m.setText("L_Nazevsqlx", "SRV01\\ZEMO");
    m.setText("L_verzex", "15.00.2000");
    m.setText("L_Databaze", "FIRMA");
    m.setValue("Prg", 42);
    m.setText("L_Hlaseni", " Kontrola tabulek ");
    m.setVisible("LL_Log", true);
    m.showPage("Tab_Krok1");
    save(&m, "Tab_Krok1");
    expectCaptionsFit(&m, "Tab_Krok1");

    m.setText("lx_Databaze", "FIRMA");
    m.setText("Lx_NazevFirmy", "Zemědělská společnost a.s.");
    m.setText("lx_Aktualniverze", "202312311200");
    m.setText("Lx_AktualniVerzedatum", "31.12.2023");
    m.setText("Lx_NovaVerze", "202405091001");
    m.setText("lx_NovaVerzeDatum", "09.05.2024");
    m.showPage("Tab_UvodzZemo");
    save(&m, "Tab_UvodzZemo");
    expectCaptionsFit(&m, "Tab_UvodzZemo");

    // The smaller size is only pictured, with no caption check.
    m.resize(760, 520);   // the layouts follow a smaller window
    m.showPage("Tab_Vyber");
    save(&m, "Tab_Vyber_small");

    // The cast reaches the installer's loginDialog through its WindowCommands side.
    ui::SrvPasswordDialog login(static_cast<WindowCommands&>(w.program).loginDialog(), &m);
    login.show();
    save(&login, "TFrm_SRV_PASSWORD");
    expectCaptionsFit(&login, "TFrm_SRV_PASSWORD");

    ui::DatabaseDialog database(&m);
    database.setDatabaseName("zData_Nova");
    database.show();
    save(&database, "TFrm_databaze");
    expectCaptionsFit(&database, "TFrm_databaze");

    ui::LogViewer viewer("9.5.2024 10.01.05.123 Nová Instalace (vurazavur.exe) \n9.5.2024 10.01.05.124  ", &m);
    viewer.show();
    save(&viewer, "TFrm_log");

    // A debug line makes the debug window exist with content before it is saved.
    m.debugLine("Nelze zapisovat do souboru /tmp/vurazavurA.log pravděpodobně je zakázán zápis do souboru");
    save(m.debugWindow(), "Tfrm_pis");
    viewer.close();
    login.hide();
    database.close();
}

TEST(RenderPages, StartPageOutsideWindows) {
    Window w(false);
    ui::MainWindow& m = w.window;
    m.show();
    m.showPage("Tab_Uvod");
    save(&m, "Tab_Uvod_Linux");
    expectCaptionsFit(&m, "Tab_Uvod_Linux");
    // The panel tells what the computer is; nothing offers what only Windows can install.
    EXPECT_TRUE(m.isVisible("Panel_OS"));
    EXPECT_EQ(m.text("L_WinOS"), "Debian GNU/Linux 12 (bookworm)");
    // Each Windows-only label, button and group must be hidden, while the general install button
    // stays visible.
    for (const char* hidden : {"L_MSI", "L_PowerShell", "L_Framework", "L_Framework1", "B_SQLExpress", "BMSInstall",
                               "B_IstalaceKlienta", "GB_SQLServer"})
        EXPECT_FALSE(m.isVisible(hidden)) << hidden;
    EXPECT_TRUE(m.isVisible("B_Instal"));
}

}  // namespace
}  // namespace vz
