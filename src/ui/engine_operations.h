#pragma once
#include <deque>
#include <functional>
#include <string>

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
    // it is shown to the operator, as the window shows a failed handler. `what` names it for the
    // operator (Czech, "reinstalace databáze"), who is told what runs when closing the window.
    void start(const std::string& what, std::function<void()> operation);
    // A call that core posts (the unattended start), named by `postedName` when it is posted.
    void startPosted(std::function<void()> call);
    void namePostedOperations(std::function<std::string()> postedName) { postedName_ = std::move(postedName); }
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

    void finished();

    MainWindow& window_;
    EngineThread& engine_;
    std::deque<std::string> pending_;   // names of the started operations, the running one first
    std::function<std::string()> postedName_;
};

}  // namespace vz::ui
