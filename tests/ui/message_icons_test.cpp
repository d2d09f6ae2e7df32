#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <future>

#include "run/progress.h"
#include "support/log.h"
#include "ui/program_fixture.h"

namespace vz {
namespace {

struct Box {
    QMessageBox::Icon icon;
    QString text;
};

// Every box the window shows, with its icon, confirmed at once.
class Boxes {
public:
    explicit Boxes(QObject* owner) : timer_(owner) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.push_back({box->icon(), box->text()});
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start(20);
    }
    std::vector<Box> shown;

private:
    QTimer timer_;
};

// Errors reported by the engine's operations show as errors, the refusal to close during an
// operation as a warning, and the other messages stay plain.
TEST(MessageIcons, ErrorsAndWarningsCarryTheirIcon) {
    test::Program p;
    Boxes boxes(&p.window);
    p.window.show();
    std::promise<void> release;
    p.operations.start("zkouška", [&] {
        p.installer.log._ShowError("Chyba SQL", "Příkaz selhal");
        p.installer.progress._error("Chyba", "Tabulku nelze upravit", true);
        p.installer.window.showMessage(kApplicationTitle, "Konec reinstalace");
        release.get_future().wait();
    });
    while (boxes.shown.size() < 3) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    p.window.close();
    release.set_value();
    p.operations.waitUntilIdle();

    ASSERT_EQ(boxes.shown.size(), 4u);
    const QMessageBox::Icon expected[] = {QMessageBox::Critical, QMessageBox::Critical, QMessageBox::NoIcon,
                                          QMessageBox::Warning};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(boxes.shown[i].icon, expected[i]) << boxes.shown[i].text.toStdString();
    EXPECT_TRUE(boxes.shown[3].text.startsWith(QString::fromUtf8("Probíhá zkouška")));
}

// Whatever an operation throws, the operator sees that it failed and the log says so.
TEST(MessageIcons, AnExceptionOfAnyKindEscapingAnOperationIsLoggedAndShown) {
    test::Program p;
    Boxes boxes(&p.window);
    p.operations.start("zkouška", [] { throw 42; });
    p.operations.waitUntilIdle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8("Neznámá chyba."));
    p.window.close();
    EXPECT_NE(p.log().find("Operace zkouška skončila chybou: Neznámá chyba."), std::string::npos);
    EXPECT_FALSE(p.window.operationRunning());
}

}  // namespace
}  // namespace vz
