#pragma once

namespace vz::twin {

// The console twin's own exit status: it could not start vurazavur.exe beside it, or could not
// learn how it ended. Every other status is the program's own, passed on unchanged. It lies
// above the program's statuses (0 to 11), so a scheduler tells it from theirs.
constexpr int ExitProgramNotRun = 12;

}  // namespace vz::twin
