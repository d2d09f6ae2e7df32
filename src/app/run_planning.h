#pragma once
#include <string>
#include <vector>

#include "run/run_plan.h"

namespace vz {

class Ui;

// The databases the operator selected in the list of the choice page, in the list's order;
// indexes outside the list are ignored.
RunPlan plannedBySelection(const std::vector<std::string>& listed, std::vector<int> selected);
// The same, of the choice page's list `dxListBox` as the window shows it.
RunPlan plannedBySelection(Ui& ui);

// The listed databases of the configured name (compared without regard to case), in the list's
// order; none when it is not listed.
std::vector<std::string> listedAsConfigured(const std::vector<std::string>& listed, const std::string& configured);

// The listed database named in the configuration, whatever the operator selected; none when it
// is not listed.
RunPlan plannedByConfiguration(const std::vector<std::string>& listed, const std::string& configured);

}  // namespace vz
