#include "db/errors.h"

namespace vz::db {

bool connectionLost(const std::vector<ProviderErrorInfo>& records) {
    for (const auto& r : records)
        if (r.sqlState == "08S01" || r.sqlState == "08003" || r.sqlState == "08007" || r.severity >= 20) return true;
    return false;
}

bool lockConflict(const std::vector<ProviderErrorInfo>& records) {
    for (const auto& r : records)
        if (r.nativeError == 1205 || r.nativeError == 1222) return true;
    return false;
}

}  // namespace vz::db
