#pragma once
#include <string>

#include "platform/os.h"

namespace vz {

// A program of Windows' own system folder by its full path (e.g. "wusa.exe"): never one of that
// name found in the current or the program's folder.
inline std::string systemProgram(Os& os, const std::string& name) { return os.systemFolder() + "\\" + name; }

}  // namespace vz
