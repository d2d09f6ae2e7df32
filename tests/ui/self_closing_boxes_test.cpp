#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/main_window.h"

namespace vz {
namespace {

// Nobody answers: the boxes close themselves after their time, and say so.
TEST(SelfClosingBoxes, AnUnansweredBoxClosesItselfAfterItsTime) {
    ui::MainWindow window;
    EXPECT_FALSE(window.showMessageFor("Instalace databáze", "Záloha databáze se nezdařila", 1, Ui::MessageKind::error));
    EXPECT_EQ(window.askYesNoFor("Upozornění", "Přejete si pokračovat?", 1), std::nullopt);
}

// The offscreen platform the tests (and the unattended modes) run on is a screen nobody sees;
// a desktop (the Windows build's tests run on one) is seen.
TEST(SelfClosingBoxes, NobodySeesTheOffscreenScreen) {
    ui::MainWindow window;
    EXPECT_EQ(window.seenOnScreen(), QGuiApplication::platformName() != "offscreen") << QGuiApplication::platformName().toStdString();
}

// An answer given in time is the answer.
TEST(SelfClosingBoxes, AnAnswerInTimeCounts) {
    ui::MainWindow window;
    QTimer::singleShot(50, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(window.askYesNoFor("Upozornění", "Přejete si pokračovat?", 30), std::optional<bool>(true));
}

}  // namespace
}  // namespace vz
