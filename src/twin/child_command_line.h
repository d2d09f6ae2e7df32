#pragma once
#include <string>

namespace vz::twin {

// What follows the program's own name on its command line, exactly as it was received: the
// name ends at the first blank or tab outside double quotes, as the C runtime reads it, and
// what is answered begins with that blank (or is empty).
std::wstring argumentsAfterProgramName(const std::wstring& commandLine);

}  // namespace vz::twin
