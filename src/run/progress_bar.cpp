/*
 * Mirrors each reported run position onto the window's control named Prg.
 */
#include "run/progress_bar.h"

#include "support/ui_port.h"

namespace vz {

void ProgressBar::progressed(int position) { ui_.setValue("Prg", position); }

}  // namespace vz
