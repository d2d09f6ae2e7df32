/*
 * Picks the listed databases whose names match the configured one, ignoring ASCII case, in the
 * list's order and keeping duplicates; an empty plan means the configured name is not listed.
 */
#include "app/run_planning.h"

#include "support/text_utils.h"

namespace vz {

std::vector<std::string> listedAsConfigured(const std::vector<std::string>& listed, const std::string& configured) {
    std::vector<std::string> found;
    for (const auto& name : listed)
        if (upperAscii(name) == upperAscii(configured)) found.push_back(name);
    return found;
}

RunPlan plannedByConfiguration(const std::vector<std::string>& listed, const std::string& configured) {
    RunPlan plan;
    plan.databases = listedAsConfigured(listed, configured);
    return plan;
}

}  // namespace vz
