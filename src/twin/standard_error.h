#pragma once
#include <windows.h>

#include <string>

namespace vz::twin {

// Writes one line on standard error: to a console as it is, to a file or a pipe in UTF-8 (as
// vurazavur.exe writes its own texts there).
void tellOnStandardError(const std::wstring& line);

// Windows' own text of an error code, in the system's language, and the code itself:
// "Systém nemůže nalézt uvedený soubor. (chyba 2)".
std::wstring windowsErrorText(DWORD error);

}  // namespace vz::twin
