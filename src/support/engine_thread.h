#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace vz {

class UiCallQueue;

// The one thread that runs the long operations (a reinstallation, a listing, a backup), so that
// the window's thread stays free to repaint and to answer the operator. Operations run one after
// another in the order they were posted. The thread serves the workers' queued calls of `calls`
// while an operation runs the worker pool, as the window's thread would.
class EngineThread {
public:
    explicit EngineThread(UiCallQueue& calls);
    // Runs what was already posted, then ends the thread.
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    void post(std::function<void()> operation);

private:
    void run(UiCallQueue& calls, std::promise<void>* started);

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> operations_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vz
