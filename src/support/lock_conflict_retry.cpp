#include "support/lock_conflict_retry.h"

#include "support/statement_runner.h"

namespace vz {

std::string lockConflictRetryLine(int retry, std::chrono::milliseconds pause, const db::ProviderError& refusal,
                                  const std::string& statement) {
    long error = refusal.nativeError();
    for (const auto& record : refusal.errors())
        if (db::lockConflict({record})) error = record.nativeError;
    return "Příkaz SQL se zopakuje za " + std::to_string(pause.count()) + " ms (pokus " + std::to_string(retry) +
           " z " + std::to_string(kLockConflictRetries) + "), server ho odmítl chybou " + std::to_string(error) + ": " +
           statementFirstLine(statement);
}

}  // namespace vz
