/*
 * Forwards run positions and status texts to the run page's bar and status line.
 */
#include "run/progress_display.h"

#include "support/run_page.h"

namespace vz {

void ProgressDisplay::progressed(int position) { page_.showPosition(position); }

void ProgressDisplay::statusShown(const std::string& text) { page_.showStatus(text); }

}  // namespace vz
