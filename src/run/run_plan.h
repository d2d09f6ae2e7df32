#pragma once
#include <string>
#include <vector>

namespace vz {

// The databases of one reinstallation run, in run order. `app/` plans it when the run is
// prepared (from the operator's selection, the configured database, or the "/ZEMOSTART" start
// page) and shows it in the list `dx_seznam`; the run, the connected users' page and the
// service's question read it from here. Their records stay in the listing (`DatabaseList`),
// where the choice page edits them.
struct RunPlan {
    std::vector<std::string> databases;
};

}  // namespace vz
