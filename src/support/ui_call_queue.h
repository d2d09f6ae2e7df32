#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vz {

// Synchronous calls from worker threads onto the thread that serves them. A worker's call waits
// until a serving thread has run it inside `drain()`, which the Ui's processEvents() calls. The
// serving threads are the user-interface thread and the engine thread, which runs the long
// operations and with them the worker pool; a call made on a serving thread runs at once.
class UiCallQueue {
public:
    UiCallQueue();

    // Binds the queue to the calling thread as the user-interface thread.
    void bindToCurrentThread();
    // Adds the calling thread (the engine thread) to the threads whose calls run at once.
    void alsoServeFromCurrentThread();
    // True on a serving thread.
    bool onUiThread() const;

    // Runs `call` on the UI thread and waits for it; exceptions travel back to the caller.
    void invoke(const std::function<void()>& call);

    // Runs all pending calls; UI thread only. Returns how many ran.
    int drain();

    // Waits up to `timeout` for a call to arrive or for `wake()`; UI thread only.
    void waitForWork(std::chrono::milliseconds timeout);
    void wake();

private:
    struct Pending;
    std::thread::id uiThread_;
    std::atomic<std::thread::id> engineThread_{};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::shared_ptr<Pending>> pending_;
    bool woken_ = false;
};

}  // namespace vz
