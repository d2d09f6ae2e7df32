#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <thread>

#include "fakes/reinstall_scenario.h"
#include "program_fixture.h"

namespace vz {
namespace {

using namespace std::chrono_literals;

using test::Program;

// Dismisses every message box that shows up, with the given button.
void answerBoxes(QObject* owner, QMessageBox::StandardButton answer, std::vector<QString>* texts = nullptr) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [answer, texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (texts) texts->push_back(box->text());
            if (QAbstractButton* b = box->button(answer)) b->click();
            else box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(20);
}

// The unattended run with its "after" script held by the server for a few seconds: meanwhile the
// window's thread handles a posted event at once, refuses the operator's close, and the run then
// ends as before, its statements complete and the window closed by the run itself.
TEST(EngineThreadRun, WindowAliveWhileAStatementIsHeldAndClosingIsRefused) {
    Program p;
    p.dir.write("vurazavur.ini", test::kUnattendedIni);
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

    p.installer.startup.FormCreate({"/AUTO"}, "DATECOMPILE:202412130900");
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
    p.operations.start([&] {
        askedOnEngine = QThread::currentThread() != p.window.thread();
        answer = p.installer.ctx.ui.askYesNo(kApplicationTitle, "Pokračovat?") ? 1 : 0;
        p.installer.ctx.ui.setText("L_Hlaseni", answer == 0 ? "ne" : "ano");
    });
    p.operations.waitUntilIdle();
    EXPECT_TRUE(askedOnEngine);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(p.window.text("L_Hlaseni"), "ne");
    EXPECT_TRUE(startDisabled);
    EXPECT_TRUE(p.window.findChild<QWidget*>("B_Uprava")->isEnabled());
}

}  // namespace
}  // namespace vz
