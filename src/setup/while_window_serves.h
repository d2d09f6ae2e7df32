#pragma once
#include <chrono>
#include <future>

#include "support/ui_port.h"

namespace vz {

// Runs `work` on a thread of its own while the window goes on serving its events (a download or
// an installer that runs for minutes must not freeze it), and answers its result; an error that
// escapes `work` travels on to the caller.
template <class Work>
auto whileWindowServes(Ui& ui, Work work) -> decltype(work()) {
    auto result = std::async(std::launch::async, std::move(work));
    ui.processEventsWhile(
        [&] { return result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; });
    return result.get();
}

}  // namespace vz
