#include "ui/engine_operations.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <exception>

#include "support/engine_thread.h"
#include "ui/main_window.h"
#include "ui/window_thread.h"

namespace vz::ui {

void EngineOperations::start(std::function<void()> operation) {
    ++pending_;
    window_.setOperationRunning(true);
    engine_.post([this, operation = std::move(operation)] {
        try {
            operation();
        } catch (const std::exception& e) {
            const QString text = QString::fromStdString(e.what());
            onWindowThread(window_, [&] { QMessageBox::critical(&window_, window_.windowTitle(), text); });
        } catch (...) {
            // Nothing to show; the window still leaves the state of a running operation.
        }
        QMetaObject::invokeMethod(&window_, [this] { finished(); }, Qt::QueuedConnection);
    });
}

void EngineOperations::finished() {
    if (--pending_ == 0) window_.setOperationRunning(false);
}

void EngineOperations::waitUntilIdle() {
    while (running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace vz::ui
