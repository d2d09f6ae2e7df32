#include "support/lock_conflict_retry.h"

namespace vz {

std::string lockConflictRetryLine(int retry, std::chrono::milliseconds pause, const db::ProviderError& refusal) {
    return "Příkaz SQL se zopakuje za " + std::to_string(pause.count()) + " ms (pokus " + std::to_string(retry) +
           " z " + std::to_string(kLockConflictRetries) + "), server ho odmítl chybou " +
           std::to_string(refusal.nativeError()) + ": " + refusal.what();
}

}  // namespace vz
