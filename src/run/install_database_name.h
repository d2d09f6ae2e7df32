#pragma once

namespace vz::catalogue {

// The install database: its name, and the prefix of every install database's name.
inline constexpr const char* kInstallDatabase = "ZDATA_INSTALC";

}  // namespace vz::catalogue
