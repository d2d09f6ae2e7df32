#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "fakes/http_server.h"
#include "program_fixture.h"
#include "ui/http_window.h"

namespace vz {
namespace {

using namespace std::chrono_literals;
using test::rows;

// "Přerušit" pressed while the template downloads; the question stays open until the transfer
// has ended and the restore that follows is under way, and is answered "Ano" then. The answer
// reaches only the stop state the transfer left behind: the download counts, the restore runs,
// the template stays, and the download window goes once the question is closed.
TEST(DownloadStop, TheQuestionAnsweredAfterTheTransferEndedChangesNothing) {
    test::Program p;
    test::LoopbackHttpServer web;
    p.dir.write("vurazavur.ini", "[SQL]\nDEMOURL=" + web.url("/pause/2000000") + "\n");
    p.installer.state.ADC_master->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=SRV");
    p.installer.state.ADC_master->open();
    p.server.onQuery("SELECT SUBSTRING(physical_name", rows({"folder"}, {{"D:\\SQLData\\"}}));
    // The server runs on this computer and reads the template's two files.
    p.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{p.os.computer}}));
    p.server.onQuery("RESTORE FILELISTONLY", rows({"LogicalName", "PhysicalName", "Type"},
                                                  {{"zData_Demo_2000_Data", "x.mdf", "D"}, {"zData_Demo_2000_log", "x.ldf", "L"}}));
    std::atomic<bool> restoring{false}, answered{false};
    p.server.on([&](const test::FakeServer::Batch& batch) -> std::optional<test::FakeServer::Response> {
        if (batch.sql.find("RESTORE DATABASE") == std::string::npos) return std::nullopt;
        restoring = true;
        for (int i = 0; i < 500 && !answered; ++i) std::this_thread::sleep_for(10ms);
        return std::nullopt;
    }, 1);

    bool pressed = false;
    bool downloadWindowLeftDuringQuestion = false;
    std::vector<QString> boxes;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const bool question = box->text() == QString::fromUtf8("Opravdu přerušit stahování souboru ?");
            if (question && !restoring) return;   // held open until the restore runs
            boxes.push_back(box->text());
            if (question) {
                downloadWindowLeftDuringQuestion = p.window.findChild<ui::HttpWindow*>() != nullptr;
                box->button(QMessageBox::Yes)->click();
                answered = true;
            } else {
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
    EXPECT_TRUE(downloadWindowLeftDuringQuestion) << "released beneath its own question";
    EXPECT_EQ(p.window.findChild<ui::HttpWindow*>(), nullptr);
    EXPECT_EQ(p.server.countContaining("RESTORE DATABASE"), 1);
    EXPECT_EQ(p.dir.read("zData_Demo.bak").size(), 2000000u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], QString::fromUtf8("Databáze zData_Demo založena "));
}

}  // namespace
}  // namespace vz
