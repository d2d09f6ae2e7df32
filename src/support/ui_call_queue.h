#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vz {

// Synchronous calls from worker threads onto the user-interface thread. A worker's call waits
// until the UI thread has run it inside `drain()`, which the Ui's processEvents() calls. A call
// made on the UI thread itself runs at once.
class UiCallQueue {
public:
    UiCallQueue();

    // Binds the queue to the calling thread as the user-interface thread.
    void bindToCurrentThread();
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
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::shared_ptr<Pending>> pending_;
    bool woken_ = false;
};

}  // namespace vz
