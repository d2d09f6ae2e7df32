#include "setup/setup_exit.h"

namespace vz {

// updateResultOf takes wusa's two nothing-to-do codes as done and passes every other code here, so
// 3010 still means a restart.
SetupResult setupResultOf(int exitCode) {
    if (exitCode == 0) return SetupResult::Done;
    if (exitCode == 3010) return SetupResult::RestartNeeded;
    return SetupResult::Failed;
}

SetupResult updateResultOf(int exitCode) {
    if (exitCode == kUpdateAlreadyInstalled || exitCode == kUpdateNotApplicable) return SetupResult::Done;
    return setupResultOf(exitCode);
}

std::string setupFailureText(const std::string& program, int exitCode) {
    return "Instalační program " + program + " skončil s chybou " + std::to_string(exitCode) + ".";
}

}  // namespace vz
