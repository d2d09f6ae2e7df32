#include "app/run_planning.h"

#include <algorithm>

#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

RunPlan plannedBySelection(const std::vector<std::string>& listed, std::vector<int> selected) {
    RunPlan plan;
    std::sort(selected.begin(), selected.end());
    for (int index : selected)
        if (index >= 0 && index < static_cast<int>(listed.size())) plan.databases.push_back(listed[index]);
    return plan;
}

RunPlan plannedBySelection(Ui& ui) { return plannedBySelection(ui.items("dxListBox"), ui.selectedIndexes("dxListBox")); }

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
