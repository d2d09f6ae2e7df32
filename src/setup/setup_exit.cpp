#include "setup/setup_exit.h"

namespace vz {

SetupResult setupResultOf(int exitCode) {
    if (exitCode == 0) return SetupResult::Done;
    if (exitCode == 3010) return SetupResult::RestartNeeded;
    return SetupResult::Failed;
}

std::string setupFailureText(const std::string& program, int exitCode) {
    return "Instalační program " + program + " skončil s chybou " + std::to_string(exitCode) + ".";
}

}  // namespace vz
