#include "support/engine_thread.h"

#include "support/ui_call_queue.h"

namespace vz {

EngineThread::EngineThread(UiCallQueue& calls) {
    std::promise<void> started;
    thread_ = std::thread([this, &calls, &started] { run(calls, &started); });
    // The queue knows the thread before the first operation is posted.
    started.get_future().wait();
}

EngineThread::~EngineThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    posted_.notify_all();
    thread_.join();
}

void EngineThread::post(std::function<void()> operation) {
    {
        std::lock_guard lock(mutex_);
        operations_.push_back(std::move(operation));
    }
    posted_.notify_all();
}

void EngineThread::run(UiCallQueue& calls, std::promise<void>* started) {
    calls.alsoServeFromCurrentThread();
    started->set_value();
    for (;;) {
        std::function<void()> operation;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return stopping_ || !operations_.empty(); });
            if (operations_.empty()) return;
            operation = std::move(operations_.front());
            operations_.pop_front();
        }
        // The poster wraps what it posts; nothing it lets escape may end the thread.
        try {
            operation();
        } catch (...) {
        }
    }
}

}  // namespace vz
