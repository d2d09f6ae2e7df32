#include "ui/engine_operations.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "support/engine_thread.h"
#include "ui/main_window.h"
#include "ui/window_thread.h"

namespace vz::ui {

void EngineOperations::start(const std::string& what, std::function<void()> operation) {
    pending_.push_back(what);
    if (!hold_) hold_.emplace(window_);
    window_.setRunningOperation(pending_.front());
    engine_.post([this, what, operation = std::move(operation)] {
        // However the operation ends, the window leaves the state of a running operation after it.
        const Finished finishedAfter(*this);
        try {
            operation();
        } catch (const std::exception& e) {
            failed(what, e.what());
        } catch (...) {
            // Whatever was thrown, the operator learns that the operation did not end well.
            failed(what, "Neznámá chyba.");
        }
    });
}

void EngineOperations::failed(const std::string& what, const std::string& text) {
    if (logFailure_)
        logFailure_("Operace " + (what.empty() ? std::string("programu") : what) + " skončila chybou: " + text);
    const QString shown = QString::fromStdString(text);
    onWindowThread(window_, [&] { QMessageBox::critical(&window_, window_.windowTitle(), shown); });
}

EngineOperations::Finished::~Finished() {
    EngineOperations* operations = &operations_;
    QMetaObject::invokeMethod(&operations_.window_, [operations] { operations->finished(); }, Qt::QueuedConnection);
}

void EngineOperations::finished() {
    pending_.pop_front();
    if (pending_.empty())
        hold_.reset();
    else
        window_.setRunningOperation(pending_.front());
}

void EngineOperations::waitUntilIdle() {
    if (!running()) return;
    // The end of the last operation arrives as an event posted from the engine thread. The wait
    // does not rest on that post waking the window's thread: a timer of the window's own thread
    // looks again every few milliseconds, and every turn of the loop delivers what was posted.
    QEventLoop loop;
    QTimer look;
    look.setInterval(kIdleLookMs);
    QObject::connect(&look, &QTimer::timeout, &loop, [this, &loop] {
        QCoreApplication::sendPostedEvents();
        if (!running()) loop.quit();
    });
    look.start();
    loop.exec();
}

}  // namespace vz::ui
