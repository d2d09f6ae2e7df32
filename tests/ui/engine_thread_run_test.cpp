#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "fakes/reinstall_scenario.h"
#include "program_fixture.h"
#include "ui/debug_window.h"

namespace vz {
namespace {

using namespace std::chrono_literals;

using test::answerBoxes;
using test::Program;

// The unattended run with its "after" script held by the server for a few seconds: meanwhile the
// window's thread handles a posted event at once, refuses the operator's close, and the run then
// ends as before, its statements complete and the window closed by the run itself.
TEST(EngineThreadRun, WindowAliveWhileAStatementIsHeldAndClosingIsRefused) {
    Program p;
    p.writeIni(test::kUnattendedIni);
    test::scriptUnattendedRun(p.server);
    std::atomic<bool> held{false}, released{false};
    p.server.on([&](const test::FakeServer::Batch& batch) -> std::optional<test::FakeServer::Response> {
        if (batch.sql.find("po 21") == std::string::npos) return std::nullopt;
        held = true;
        std::this_thread::sleep_for(3s);
        released = true;
        return std::nullopt;
    }, 1);
    std::vector<QString> boxTexts;
    answerBoxes(&p.window, QMessageBox::Ok, &boxTexts);

    bool postedRanWhileHeld = false;
    bool closeRefused = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!held || released || postedRanWhileHeld) return;
        QMetaObject::invokeMethod(&p.window, [&] {
            postedRanWhileHeld = held && !released;
            EXPECT_FALSE(p.window.isEnabled("B_Uprava") && p.window.findChild<QWidget*>("B_Uprava")->isEnabled());
            QTimer::singleShot(0, [&] {
                p.window.close();
                closeRefused = p.window.QWidget::isVisible();
            });
        }, Qt::QueuedConnection);
    });
    watch.start(10);

    p.installer.startup.initialize({"/AUTO"}, "DATECOMPILE:202412130900");
    QEventLoop loop;
    QObject::connect(&p.window, &ui::MainWindow::closing, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    p.window.show();
    loop.exec();
    p.operations.waitUntilIdle();

    EXPECT_TRUE(postedRanWhileHeld);
    EXPECT_TRUE(closeRefused);
    ASSERT_FALSE(boxTexts.empty());
    EXPECT_TRUE(boxTexts[0].startsWith(QString::fromUtf8("Probíhá reinstalace databáze"))) << boxTexts[0].toStdString();
    EXPECT_TRUE(released);
    const std::string log = p.log();
    EXPECT_NE(log.find("Konec instalace"), std::string::npos);
    for (const char* script : {"po 21\r\n", "konec 31\r\n", "create procedure ip_Nova as select 1\r\n"})
        EXPECT_EQ(p.server.countContaining(script), 1) << script;
    EXPECT_EQ(p.window.value("Prg"), 100);
    EXPECT_FALSE(p.installer.state.FBylaChyba) << p.installer.state.FBylaChybaText;
    EXPECT_FALSE(p.window.operationRunning());
}

// A question asked on the engine thread is answered on the window's thread, and the operation
// goes on with the answer; the start buttons are disabled only meanwhile.
TEST(EngineThreadRun, QuestionOfTheEngineIsAnsweredOnTheWindowsThread) {
    Program p;
    answerBoxes(&p.window, QMessageBox::No);
    std::atomic<int> answer{-1};
    std::atomic<bool> askedOnEngine{false};
    bool startDisabled = false;
    QTimer::singleShot(0, [&] { startDisabled = !p.window.findChild<QWidget*>("B_Uprava")->isEnabled(); });
    p.operations.start("zkouška", [&] {
        askedOnEngine = QThread::currentThread() != p.window.thread();
        answer = p.installer.window.askYesNo(kApplicationTitle, "Pokračovat?") ? 1 : 0;
        p.installer.window.setText("L_Hlaseni", answer == 0 ? "ne" : "ano");
    });
    p.operations.waitUntilIdle();
    EXPECT_TRUE(askedOnEngine);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(p.window.text("L_Hlaseni"), "ne");
    EXPECT_TRUE(startDisabled);
    EXPECT_TRUE(p.window.findChild<QWidget*>("B_Uprava")->isEnabled());
}

// Closing the window while an operation started by its button runs names that operation; the
// window stays open and the operation ends as it would have.
TEST(EngineThreadRun, ClosingDuringAnOperationNamesIt) {
    const struct {
        const char* button;
        const char* told;
    } cases[] = {
        {"B_JenTabulky", "Probíhá úprava vzorových tabulek,"},
        {"B_ZmenaLevel", "Probíhá změna úrovně kompatibility databáze,"},
        {"BitBtn2", "Probíhá kontrola přihlášených uživatelů,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Program p;
        p.installer.log.sendErrorsToLogOnly(true);
        p.installer.state.ADC_master->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=SRV");
        p.installer.state.ADC_master->open();
        p.window.setItems("dxListBox", {"FIRMA"});
        p.window.setSelected("dxListBox", 0, true);
        p.window.setText("L_NazevDatabaze", "FIRMA");
        // The operation's first statement waits until the window has been closed.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> held{false};
        p.server.on([&](const test::FakeServer::Batch&) -> std::optional<test::FakeServer::Response> {
            held = true;
            released.wait_for(10s);
            return std::nullopt;
        }, 1);
        std::vector<QString> texts;
        answerBoxes(&p.window, QMessageBox::Ok, &texts);
        p.window.show();

        p.window.findChild<QAbstractButton*>(c.button)->click();
        QElapsedTimer waited;
        waited.start();
        while (!held && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(held);
        p.window.close();
        EXPECT_TRUE(p.window.QWidget::isVisible());
        release.set_value();
        p.operations.waitUntilIdle();

        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(c.told))) << texts[0].toStdString();
        EXPECT_FALSE(p.window.operationRunning());
        // The window's own box is logged once, in the form of every other box.
        const std::string log = p.log();
        const std::string line = std::string("\": ") + c.told;
        const size_t first = log.find(line);
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
        EXPECT_NE(log.rfind("Zpráva \"", first), std::string::npos);
    }
}

// The driver's installation, offered once the window is shown, runs as an operation of its own:
// closing the window while its question is open names it, not a reinstallation.
TEST(EngineThreadRun, ClosingDuringTheDriverOfferNamesIt) {
    Program p;
    p.writeIni("[SQL]\nODBCURL=download.example.cz\n");
    p.os.windowsPrograms = true;
    p.os.drivers = {"SQL Server"};
    std::vector<QString> texts;
    bool closed = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        texts.push_back(box->text());
        const bool offer = box->text().startsWith(QString::fromUtf8("Nainstalujte nový driver"));
        if (offer && !closed) {
            closed = true;
            texts.pop_back();
            QTimer::singleShot(0, [&] { p.window.close(); });
            return;
        }
        if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
        else box->button(QMessageBox::Ok)->click();
    });
    driver.start(20);

    p.installer.startup.initialize({}, "DATECOMPILE:202412130900");
    p.window.show();
    QElapsedTimer waited;
    waited.start();
    while (!closed && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    p.operations.waitUntilIdle();
    driver.stop();

    ASSERT_TRUE(closed);
    EXPECT_TRUE(p.window.QWidget::isVisible());
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("Probíhá instalace ovladače pro připojení k SQL serveru,")))
        << texts[0].toStdString();
    EXPECT_FALSE(p.window.operationRunning());
}

// Labels, progress bars and the cursor set on the engine thread, which does not wait for them,
// keep their order with the calls that do wait: a value read back is the one set last, and the
// previous cursor is answered as the window had it.
TEST(EngineThreadRun, DisplayCallsOfTheEngineKeepTheirOrder) {
    Program p;
    Ui& ui = p.marshalling;
    std::string status;
    int position = -1;
    std::vector<Ui::Cursor> previous;
    p.operations.start("zkouška", [&] {
        for (int i = 1; i <= 50; ++i) {
            ui.setText("L_Hlaseni", "krok " + std::to_string(i));
            ui.setValue("Prg", i);
        }
        status = ui.text("L_Hlaseni");
        position = ui.value("Prg");
        previous.push_back(ui.setCursor(Ui::Cursor::Wait));
        previous.push_back(ui.setCursor(Ui::Cursor::SqlWait));
        previous.push_back(ui.setCursor(Ui::Cursor::Wait));
        previous.push_back(ui.setCursor(Ui::Cursor::Default));
    });
    p.operations.waitUntilIdle();
    EXPECT_EQ(status, "krok 50");
    EXPECT_EQ(position, 50);
    EXPECT_EQ(previous, (std::vector<Ui::Cursor>{Ui::Cursor::Default, Ui::Cursor::Wait, Ui::Cursor::SqlWait,
                                                 Ui::Cursor::Wait}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(p.window.setCursor(Ui::Cursor::Default), Ui::Cursor::Default);
}

// The run's end closes the window on the engine thread's request while the debug window is
// open: the program's loop is left at once (the debug window keeps nothing running), and the
// wait for the engine's last operation ends too.
TEST(EngineThreadRun, EndRequestedByTheEngineLeavesTheLoopWithTheDebugWindowOpen) {
    Program p;
    p.window.show();
    p.window.debugLine("Nelze zapisovat");
    ASSERT_NE(p.window.debugWindow(), nullptr);
    ASSERT_TRUE(p.window.debugWindow()->isVisible());
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&p.window, &ui::MainWindow::programEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    p.operations.start("zkouška", [&] { p.marshalling.closeMainWindow(); });
    loop.exec();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(p.window.endedByProgram());
    EXPECT_FALSE(p.window.QWidget::isVisible());
    EXPECT_FALSE(p.window.debugWindow()->testAttribute(Qt::WA_QuitOnClose));
    QElapsedTimer waited;
    waited.start();
    p.operations.waitUntilIdle();
    EXPECT_FALSE(p.operations.running());
    EXPECT_LT(waited.elapsed(), 5000);
}

}  // namespace
}  // namespace vz
