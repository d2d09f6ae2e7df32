#pragma once
#include <string>
#include <vector>

#include "run/run_plan.h"

namespace vz {

// The listed databases of the configured name (compared without regard to case), in the list's
// order; none when it is not listed.
std::vector<std::string> listedAsConfigured(const std::vector<std::string>& listed, const std::string& configured);

// The listed database named in the configuration, whatever the operator selected; none when it
// is not listed.
RunPlan plannedByConfiguration(const std::vector<std::string>& listed, const std::string& configured);

}  // namespace vz
