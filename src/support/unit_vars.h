#pragma once
#include <atomic>
#include <string>

namespace vz {

// Error-reporting mode: true sends error reports to the log only, no message box. The operator
// may switch it on the window's thread while a run reads it on the engine thread.
extern std::atomic<bool> JenDoLogu;
// Error reports that the operator must read whatever the mode says (the run lock's check): set
// for a scope through a `ScopedFlag`, so that the operator's choice of mode stays his.
extern std::atomic<bool> errorsShownAnyway;
// Whether an error report goes to the log alone: the mode, unless the scope shows it anyway.
bool errorsOnlyToLog();

}  // namespace vz
