#include "run/selection.h"

#include <algorithm>

namespace vz {

void Selection::setErrorMode(ErrorMode mode) {
    errorMode_ = mode;
    runPage_.showErrorMode(mode);
}

void Selection::listDatabases(const std::vector<std::string>& names) {
    databases_ = DatabaseChoice{names, -1, {}};
    choicePage_.showDatabases(names);
}

std::string Selection::currentDatabase() const {
    const int current = databases_.current;
    if (current < 0 || current >= static_cast<int>(databases_.listed.size())) return {};
    return databases_.listed[static_cast<std::size_t>(current)];
}

std::vector<std::string> Selection::markedDatabases() const {
    std::vector<int> marked = databases_.marked;
    std::sort(marked.begin(), marked.end());
    std::vector<std::string> names;
    for (const int index : marked)
        if (index >= 0 && index < static_cast<int>(databases_.listed.size()))
            names.push_back(databases_.listed[static_cast<std::size_t>(index)]);
    return names;
}

}  // namespace vz
