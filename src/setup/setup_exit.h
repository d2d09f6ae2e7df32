#pragma once
#include <string>

namespace vz {

// What the exit code of an installation program means: 0 is success, 3010 success that needs
// a restart of the computer, anything else a failure.
enum class SetupResult { Done, RestartNeeded, Failed };

SetupResult setupResultOf(int exitCode);

// wusa's answers that leave nothing to do: the update is installed already, or this Windows
// does not need it.
inline constexpr int kUpdateAlreadyInstalled = 0x240006;
inline constexpr int kUpdateNotApplicable = static_cast<int>(0x80240017u);

// An update package's exit code through wusa: "already installed" and "not applicable" are
// done as well; otherwise as `setupResultOf`.
SetupResult updateResultOf(int exitCode);

// The operator's text for a failed installation program.
std::string setupFailureText(const std::string& program, int exitCode);

inline constexpr char kRestartNeededText[] = "Instalace je dokončena. Pro její dokončení je nutné restartovat počítač.";

}  // namespace vz
