#pragma once
#include <filesystem>

namespace vz {

// Whether `path` itself is a link to somewhere else: a symbolic link, or on Windows any
// reparse point (a junction or a mount point as well). False when it does not exist.
bool isLinkOrJunction(const std::filesystem::path& path);

}  // namespace vz
