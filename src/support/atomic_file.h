#pragma once
#include <filesystem>
#include <string_view>

namespace vz {

// Replaces the content of `file` so that a crash or a full disk leaves either the old content or
// the new one, never a part: the content goes to a new file in the same folder, is flushed to
// the disk and then renamed over the original. An existing file keeps its permissions; a new one
// gets `newFilePermissions` (POSIX; the owner-only default suits files that hold passwords).
// Throws std::system_error when the content cannot be written; the original is then untouched.
void replaceFileContent(const std::filesystem::path& file, std::string_view content,
                        std::filesystem::perms newFilePermissions = std::filesystem::perms::owner_read |
                                                                    std::filesystem::perms::owner_write);

}  // namespace vz
