#pragma once
#include <functional>

namespace vz {
class EngineThread;
}

namespace vz::ui {

class MainWindow;

// The window's side of the engine thread: starts the long operations there and keeps the
// window in the state of a running operation (start buttons disabled, closing refused) until
// the last one has ended. All its methods are called on the window's thread.
class EngineOperations {
public:
    EngineOperations(MainWindow& window, EngineThread& engine) : window_(window), engine_(engine) {}
    EngineOperations(const EngineOperations&) = delete;
    EngineOperations& operator=(const EngineOperations&) = delete;

    // Runs `operation` on the engine thread after those already started. A failure that escapes
    // it is shown to the operator, as the window shows a failed handler.
    void start(std::function<void()> operation);
    bool running() const { return pending_ > 0; }
    // Keeps the window's events flowing until every started operation has ended (the program's
    // end, when an unattended run has closed the window from inside the run).
    void waitUntilIdle();

private:
    void finished();

    MainWindow& window_;
    EngineThread& engine_;
    int pending_ = 0;
};

}  // namespace vz::ui
