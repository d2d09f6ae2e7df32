#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "ui/main_window.h"

namespace vz {
class EngineThread;
}

namespace vz::ui {

// The window's side of the engine thread: starts the long operations there and holds the
// window in the state of a running operation (`MainWindow::OperationHold`) until the last one
// has ended. All its methods are called on the window's thread.
class EngineOperations {
public:
    EngineOperations(MainWindow& window, EngineThread& engine) : window_(window), engine_(engine) {}
    EngineOperations(const EngineOperations&) = delete;
    EngineOperations& operator=(const EngineOperations&) = delete;

    // Runs `operation` on the engine thread after those already started. A failure that escapes
    // it is shown to the operator, as the window shows a failed handler. `what` names it for the
    // operator (Czech, "reinstalace databáze"), who is told what runs when closing the window.
    void start(const std::string& what, std::function<void()> operation);
    // Where a failure that escapes an operation is logged before it is shown.
    void logFailuresWith(std::function<void(const std::string&)> logLine) { logFailure_ = std::move(logLine); }
    bool running() const { return !pending_.empty(); }
    // Keeps the window's events flowing until every started operation has ended (the program's
    // end, when an unattended run has closed the window from inside the run).
    void waitUntilIdle();

private:
    // Held by the engine thread while one operation runs: its end, on every way out, reaches
    // `finished` on the window's thread.
    class Finished {
    public:
        explicit Finished(EngineOperations& operations) : operations_(operations) {}
        ~Finished();
        Finished(const Finished&) = delete;
        Finished& operator=(const Finished&) = delete;

    private:
        EngineOperations& operations_;
    };

    // How often the wait for the operations' end looks again, in milliseconds.
    static constexpr int kIdleLookMs = 20;

    void finished();
    // On the engine thread: the failure of the operation `what`, logged and shown.
    void failed(const std::string& what, const std::string& text);

    MainWindow& window_;
    EngineThread& engine_;
    std::deque<std::string> pending_;   // names of the started operations, the running one first
    std::optional<MainWindow::OperationHold> hold_;   // while `pending_` is not empty
    std::function<void(const std::string&)> logFailure_;
};

}  // namespace vz::ui
