#pragma once
#include <string>

namespace vz {

// Full path of the configuration file; `_ReadIni`/`_WriteIni` use it when given no file.
extern std::string SouborIni;

// Error-reporting mode: true sends error reports to the log only, no message box.
extern bool JenDoLogu;

}  // namespace vz
