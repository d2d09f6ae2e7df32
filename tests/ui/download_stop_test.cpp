#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <QElapsedTimer>

#include "fakes/http_server.h"
#include "reporting/download_window.h"
#include "support/file_utils.h"
#include "program_fixture.h"
#include "ui/http_window.h"

namespace vz {
namespace {

using namespace std::chrono_literals;
using test::rows;

// "Přerušit" pressed while the template downloads; the question stays open past the transfer's
// end (the whole file has arrived) and is answered "Ano" then. The end of the download waits for
// the answer: no restore starts meanwhile or after, the template is not kept, and the download
// window goes once the question is closed.
TEST(DownloadStop, YesAfterTheTransferEndedStopsTheDownloadAndTheRestore) {
    test::Program p;
    test::LoopbackHttpServer web;
    p.writeIni("[SQL]\nDEMOURL=" + web.url("/file/2000000") + "\n");
    p.installer.state.ADC_master->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=SRV");
    p.installer.state.ADC_master->open();
    p.server.onQuery("SELECT SUBSTRING(physical_name", rows({"folder"}, {{"D:\\SQLData\\"}}));
    p.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{p.os.computer}}));
    p.server.onQuery("RESTORE FILELISTONLY", rows({"LogicalName", "PhysicalName", "Type"},
                                                  {{"zData_Demo_2000_Data", "x.mdf", "D"}, {"zData_Demo_2000_log", "x.ldf", "L"}}));

    bool pressed = false, answered = false;
    bool downloadWindowLeftDuringQuestion = false;
    int restoresWhileAsked = -1;
    std::optional<std::chrono::steady_clock::time_point> arrived;
    std::vector<QString> boxes;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const bool question = box->text() == QString::fromUtf8("Opravdu přerušit stahování souboru ?");
            if (question) {
                // Held open until the whole file is in place, and a while longer.
                if (p.dir.read("zData_Demo.bak").size() != 2000000u) return;
                if (!arrived) arrived = std::chrono::steady_clock::now();
                if (std::chrono::steady_clock::now() - *arrived < 300ms) return;
                restoresWhileAsked = p.server.countContaining("RESTORE");
                downloadWindowLeftDuringQuestion = p.window.findChild<ui::HttpWindow*>() != nullptr;
                box->button(QMessageBox::Yes)->click();
                answered = true;
            } else {
                boxes.push_back(box->text());
                box->button(QMessageBox::Ok)->click();
            }
            return;
        }
        auto* http = p.window.findChild<ui::HttpWindow*>("TFrm_http");
        if (!pressed && http && http->isVisible()) {
            pressed = true;
            // A click of its own (not inside this timer, which must go on answering): the
            // question opens inside the button's handler.
            QTimer::singleShot(0, http->findChild<QPushButton*>("cxButton1"), &QPushButton::click);
        }
    });
    driver.start(20);

    p.window.findChild<QAbstractButton*>("B_ZalozNoveDemo")->click();
    p.operations.waitUntilIdle();
    driver.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(answered);
    EXPECT_EQ(restoresWhileAsked, 0);
    EXPECT_TRUE(downloadWindowLeftDuringQuestion) << "released beneath its own question";
    EXPECT_EQ(p.window.findChild<ui::HttpWindow*>(), nullptr);
    EXPECT_EQ(p.server.countContaining("RESTORE"), 0);
    EXPECT_FALSE(std::filesystem::exists(p.dir / "zData_Demo.bak"));
    for (const QString& box : boxes) ADD_FAILURE() << box.toStdString();
}

// The driver offer on Windows 8: the update, then the driver, each downloaded in the window.
// "Přerušit" during the second download, answered "Ano" after its last byte arrived: the update
// was installed, the driver package is not started and not kept.
TEST(DownloadStop, YesDuringTheDriversDownloadStartsNoPackage) {
    test::Program p;
    test::LoopbackHttpServer web;
    p.writeIni("[SQL]\nODBCURL=download.example.cz\n");
    p.os.windowsPrograms = true;
    p.os.drivers = {"SQL Server"};
    p.os.versionCode = 19;
    p.os.version = {2, 6, 2, 0, "", 1, "Windows 8"};
    p.os.architecture = Os::Architecture::X64;
    const std::filesystem::path work = p.dir / "work";
    std::filesystem::create_directory(work);
    std::atomic<int> downloads{0};
    // The packages come from the loopback server over http, through the real window.
    p.installer.driverInstallation.setDownloader([&](const std::string&, const std::filesystem::path& target) {
        ++downloads;
        return DownloadWindow::downloadShown(p.installer.log, p.installer.window, web.url("/file/2000000"),
                                             utf8Of(target));
    });

    bool pressed = false, answered = false;
    std::optional<std::chrono::steady_clock::time_point> arrived;
    std::vector<QString> boxes;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->text() == QString::fromUtf8("Opravdu přerušit stahování souboru ?")) {
                if (p.dir.read("work/zODBC/msodbcsql18.msi").size() != 2000000u) return;
                if (!arrived) arrived = std::chrono::steady_clock::now();
                if (std::chrono::steady_clock::now() - *arrived < 300ms) return;
                box->button(QMessageBox::Yes)->click();
                answered = true;
                return;
            }
            boxes.push_back(box->text());
            // Yes to the offer, OK to the rest.
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            else box->button(QMessageBox::Ok)->click();
            return;
        }
        auto* http = p.window.findChild<ui::HttpWindow*>("TFrm_http");
        if (!pressed && downloads == 2 && http && http->isVisible()) {
            pressed = true;
            QTimer::singleShot(0, http->findChild<QPushButton*>("cxButton1"), &QPushButton::click);
        }
    });
    driver.start(20);

    p.installer.startup.initialize({}, "DATECOMPILE:202412130900");
    p.installer.state.FTemp2 = utf8Of(work);
    p.window.show();
    QElapsedTimer waited;
    waited.start();
    while (!answered && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    p.operations.waitUntilIdle();
    driver.stop();

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(answered);
    EXPECT_EQ(downloads, 2);
    ASSERT_EQ(p.os.started.size(), 1u);
    EXPECT_EQ(p.os.started[0].program, p.os.system + "\\wusa.exe");
    EXPECT_FALSE(std::filesystem::exists(work / "zODBC" / "msodbcsql18.msi"));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().toStdString().find("Stahování bylo přerušeno"), std::string::npos) << boxes.back().toStdString();
}

}  // namespace
}  // namespace vz
