// The main window's message boxes that close themselves when nobody answers them.
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include "ui/main_window.h"

namespace vz::ui {

namespace {

// Runs the box; answers false when `seconds` (0: never) passed without an answer and the box
// closed itself.
bool execAnswered(QMessageBox& box, int seconds) {
    bool timedOut = false;
    QTimer timer;
    if (seconds > 0) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &box, [&] {
            timedOut = true;
            box.done(QMessageBox::NoButton);
        });
        timer.start(seconds * 1000);
    }
    box.exec();
    return !timedOut;
}

}  // namespace

bool MainWindow::showMessageFor(const std::string& caption, const std::string& text, int seconds,
                                MessageKind kind) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    this);
    prepareMessageBox(box, kind);
    return execAnswered(box, seconds);
}

std::optional<bool> MainWindow::askYesNoFor(const std::string& caption, const std::string& text, int seconds) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (!execAnswered(box, seconds)) return std::nullopt;
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

}  // namespace vz::ui
