#include "app/run_planning.h"

#include <algorithm>

#include "support/text_utils.h"

namespace vz {

RunPlan plannedBySelection(const std::vector<std::string>& listed, std::vector<int> selected) {
    RunPlan plan;
    std::sort(selected.begin(), selected.end());
    for (int index : selected)
        if (index >= 0 && index < static_cast<int>(listed.size())) plan.databases.push_back(listed[index]);
    return plan;
}

RunPlan plannedByConfiguration(const std::vector<std::string>& listed, const std::string& configured) {
    RunPlan plan;
    for (const auto& name : listed)
        if (upperAscii(name) == upperAscii(configured)) plan.databases.push_back(name);
    return plan;
}

}  // namespace vz
