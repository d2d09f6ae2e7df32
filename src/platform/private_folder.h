#pragma once
#include <filesystem>
#include <string>

namespace vz {

// The work folder when the configuration names none: "vurazavur" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), else a per-user name under the temporary folder.
std::filesystem::path defaultWorkFolder();

// Makes `folder` (with missing parents) a folder only its owner can enter: created with mode
// 0700, an existing one of this user narrowed to 0700. Answers why the folder cannot be used
// (empty when it can): a link or another owner could let somebody else read or swap the
// unpacked backups.
std::string preparePrivateFolder(const std::filesystem::path& folder);

}  // namespace vz
