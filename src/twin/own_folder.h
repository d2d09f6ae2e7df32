#pragma once
#include <windows.h>

#include <string>

namespace vz::twin {

// The full path of a file in the folder of this program's own file (never the current folder or
// PATH). Empty, with `error` set, when Windows cannot tell the program's path.
std::wstring besideThisProgram(const std::wstring& fileName, DWORD& error);

}  // namespace vz::twin
