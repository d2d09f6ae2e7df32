#pragma once
#include <atomic>
#include <string>

namespace vz {

// Full path of the configuration file; `_ReadIni`/`_WriteIni` use it when given no file.
extern std::string SouborIni;

// Error-reporting mode: true sends error reports to the log only, no message box. The operator
// may switch it on the window's thread while a run reads it on the engine thread.
extern std::atomic<bool> JenDoLogu;

}  // namespace vz
