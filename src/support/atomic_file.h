#pragma once
#include <filesystem>
#include <string_view>

namespace vz {

// Replaces the content of `file` so that a crash or a full disk leaves either the old content or
// the new one, never a part: the content goes to a new file of a unique name in the same folder
// (created new, never opened through a link someone left there), is flushed to the disk and then
// renamed over the original. An existing file keeps its permissions (on Windows its access
// list); a new one is readable and writable by its owner only, or less when the process's umask
// allows less (POSIX; on Windows an access list of its user alone, nothing inherited).
// Throws std::system_error when the content cannot be written; the original is then untouched
// and no temporary file is left.
void replaceFileContent(const std::filesystem::path& file, std::string_view content);

// The same with the content of the file `source`, read in blocks (a large file is never held
// in memory): a copy that fails half-way leaves `file` as it was and removes its partial copy.
void replaceFileWithCopyOf(const std::filesystem::path& file, const std::filesystem::path& source);

}  // namespace vz
