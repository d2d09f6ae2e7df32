#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vz {

// Calls from worker threads onto the thread that serves them. A worker's call waits until a
// serving thread has run it inside `drain()`, which the Ui's processEvents() calls, or, posted,
// is only queued. The serving threads are the user-interface thread and the engine thread, which
// runs the long operations and with them the worker pool; a call made on a serving thread runs
// at once.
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
    // Queues `call` behind the calls already waiting and returns at once; on a serving thread it
    // runs at once. For calls whose caller needs no answer (log lines): a worker goes on with its
    // next statement instead of waiting for the serving thread. Calls of one thread keep their
    // order with its waiting calls; an exception of a queued call is dropped.
    void post(std::function<void()> call);

    // Runs all pending calls; UI thread only. Returns how many ran.
    int drain();

    // Waits up to `timeout` for a waiting call to arrive or for `wake()`; UI thread only.
    // Queued calls do not end the wait: the caller drains them with the next `drain()`.
    void waitForWork(std::chrono::milliseconds timeout);
    void wake();

private:
    struct Pending;
    std::thread::id uiThread_;
    std::atomic<std::thread::id> engineThread_{};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::shared_ptr<Pending>> pending_;
    int waitedCalls_ = 0;   // calls in `pending_` whose caller waits for them
    bool woken_ = false;
};

}  // namespace vz
