#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "db/connection.h"

namespace vz {

// Waits for a while; tests replace it so that nobody waits.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

inline Sleeper realSleeper() {
    return [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
}

// A statement refused for a lock conflict (a deadlock victim, an expired lock request) is sent
// again, up to `kLockConflictRetries` times after a pause that doubles each time; only the last
// refusal counts. Inside a transaction the statement is not repeated alone: the server rolled
// back the whole transaction of a deadlock victim, so the refusal goes to the transaction's owner.
inline constexpr int kLockConflictRetries = 3;
inline constexpr std::chrono::milliseconds kFirstLockConflictPause{250};

// Told before each pause: the retry's number (1 to 3), the pause and the refusal's text.
using RetryNotice = std::function<void(int, std::chrono::milliseconds, const db::ProviderError&)>;

template <class Attempt>
auto withLockConflictRetries(db::Connection& connection, const Sleeper& sleep, const RetryNotice& notice,
                             Attempt&& attempt) -> decltype(attempt()) {
    std::chrono::milliseconds pause = kFirstLockConflictPause;
    for (int retry = 1;; ++retry) {
        try {
            return attempt();
        } catch (const db::ConnectionLostError&) {
            throw;
        } catch (const db::ProviderError& e) {
            if (retry > kLockConflictRetries || connection.inTransaction() || !db::lockConflict(e.errors())) throw;
            if (notice) notice(retry, pause, e);
        }
        sleep(pause);
        pause *= 2;
    }
}

// The log's line of a retry: when, which attempt, the server's error number and the statement.
std::string lockConflictRetryLine(int retry, std::chrono::milliseconds pause, const db::ProviderError& refusal,
                                  const std::string& statement);

}  // namespace vz
