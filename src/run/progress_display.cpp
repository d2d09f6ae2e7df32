#include "run/progress_display.h"

#include "support/ui_port.h"

namespace vz {

void ProgressDisplay::progressed(int position) { ui_.setValue("Prg", position); }

void ProgressDisplay::statusShown(const std::string& text) { ui_.setText("L_Hlaseni", text); }

}  // namespace vz
