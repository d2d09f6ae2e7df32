#pragma once
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace vz::ui {

// How many calls of another thread the window's thread is running now, that thread waiting for
// them. Handlers triggered by such a call run as part of it.
inline int& waitedForCallDepth() {
    static int depth = 0;
    return depth;
}

// Runs `call` on the thread of `window` and returns its result: at once when called there,
// otherwise queued to that thread, the caller waiting until it has run. Exceptions travel back
// to the caller.
template <class Call>
auto onWindowThread(QObject& window, Call&& call) -> decltype(call()) {
    using Result = decltype(call());
    if (QThread::currentThread() == window.thread()) return call();
    std::exception_ptr error;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            &window,
            [&] {
                ++waitedForCallDepth();
                try {
                    call();
                } catch (...) {
                    error = std::current_exception();
                }
                --waitedForCallDepth();
            },
            Qt::BlockingQueuedConnection);
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                ++waitedForCallDepth();
                try {
                    result.emplace(call());
                } catch (...) {
                    error = std::current_exception();
                }
                --waitedForCallDepth();
            },
            Qt::BlockingQueuedConnection);
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}

// Runs `call` on the thread of `window` without waiting for it: at once when called there,
// otherwise queued after what the caller queued before, so that it keeps its place among the
// caller's other calls. Only for calls that answer nothing, cannot fail and start no handler.
template <class Call>
void laterOnWindowThread(QObject& window, Call&& call) {
    if (QThread::currentThread() == window.thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(&window, std::forward<Call>(call), Qt::QueuedConnection);
}

}  // namespace vz::ui
