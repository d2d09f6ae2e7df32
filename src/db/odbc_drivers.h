#pragma once
#include <string>
#include <vector>

namespace vz::db {

// Names of the ODBC drivers registered with the driver manager.
std::vector<std::string> installedOdbcDrivers();

}  // namespace vz::db
