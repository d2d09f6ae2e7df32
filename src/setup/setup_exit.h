#pragma once
#include <string>

namespace vz {

// What the exit code of an installation program means: 0 is success, 3010 success that needs
// a restart of the computer, anything else a failure.
enum class SetupResult { Done, RestartNeeded, Failed };

SetupResult setupResultOf(int exitCode);

// The operator's text for a failed installation program.
std::string setupFailureText(const std::string& program, int exitCode);

inline constexpr char kRestartNeededText[] = "Instalace je dokončena. Pro její dokončení je nutné restartovat počítač.";

}  // namespace vz
