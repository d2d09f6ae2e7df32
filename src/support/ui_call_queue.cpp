/*
 * Runs calls from worker threads on a serving thread. `invoke` and `post` append a shared
 * `Pending` record to the mutex-guarded deque, and `drain` pops the records in order, runs each
 * one and marks it done. A caller of `invoke` sleeps on its own record's condition variable until
 * that record is done, and an exception caught in `drain` is rethrown to that caller.
 * `waitForWork` counts only calls whose caller waits, so posted calls alone never end its wait.
 */
#include "support/ui_call_queue.h"

namespace vz {

struct UiCallQueue::Pending {
    std::function<void()> call;
    std::exception_ptr error;
    bool waited = false;
    bool done = false;
    std::condition_variable finished;
};

UiCallQueue::UiCallQueue() : uiThread_(std::this_thread::get_id()) {}

void UiCallQueue::bindToCurrentThread() { uiThread_ = std::this_thread::get_id(); }

void UiCallQueue::alsoServeFromCurrentThread() { engineThread_.store(std::this_thread::get_id()); }

bool UiCallQueue::onUiThread() const {
    const auto self = std::this_thread::get_id();
    return self == uiThread_ || self == engineThread_.load();
}

void UiCallQueue::invoke(const std::function<void()>& call) {
    if (onUiThread()) {
        call();
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->call = call;
    pending->waited = true;
    std::unique_lock lock(mutex_);
    pending_.push_back(pending);
    ++waitedCalls_;
    arrived_.notify_all();
    // The predicate covers spurious wake-ups. `drain` sets `done` under this same mutex, so the
    // notify cannot slip in between the push and the wait.
    pending->finished.wait(lock, [&] { return pending->done; });
    if (pending->error) std::rethrow_exception(pending->error);
}

void UiCallQueue::post(std::function<void()> call) {
    if (onUiThread()) {
        call();
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->call = std::move(call);
    // No wake-up: a queued call is run at the serving thread's next drain, and waking it for
    // every log line would cost more than the line.
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(pending));
}

int UiCallQueue::drain() {
    int ran = 0;
    for (;;) {
        std::shared_ptr<Pending> next;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return ran;
            next = pending_.front();
            pending_.pop_front();
            // The count drops as soon as the call leaves the deque, so `waitForWork` stops waking
            // for a call that is already being run.
            if (next->waited) --waitedCalls_;
        }
        // The call runs without the lock, so it may itself `post` or `invoke` without deadlocking
        // on `mutex_`.
        try {
            next->call();
        } catch (...) {
            next->error = std::current_exception();
        }
        ++ran;
        std::lock_guard lock(mutex_);
        next->done = true;
        next->finished.notify_all();
    }
}

void UiCallQueue::waitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return waitedCalls_ > 0 || woken_; });
    // Clearing the flag means one `wake()` ends only one wait.
    woken_ = false;
}

void UiCallQueue::wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    arrived_.notify_all();
}

}  // namespace vz
