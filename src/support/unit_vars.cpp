/*
 * Log-only holds only while JenDoLogu is set and errorsShownAnyway is not.
 */
#include "support/unit_vars.h"

namespace vz {

std::atomic<bool> JenDoLogu{false};
std::atomic<bool> errorsShownAnyway{false};

bool errorsOnlyToLog() { return JenDoLogu && !errorsShownAnyway; }

}  // namespace vz
