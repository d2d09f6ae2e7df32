#pragma once
#include <string>
#include <vector>

namespace vz {

// Names of the ODBC drivers the driver manager knows (SQLDrivers).
std::vector<std::string> listOdbcDrivers();

}  // namespace vz
