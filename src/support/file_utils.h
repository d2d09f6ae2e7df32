#pragma once
#include <filesystem>

namespace vz {

// Paths travel as UTF-8 text; these convert without the ANSI code page getting in between. Both
// give the platform's separator ("\\" on Windows, also for a path written with "/"), as the
// operator, the log and the server read a path.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8Of(const std::filesystem::path& path);

// Appends the whole content of `source` to the end of the existing file `target`. Both must
// exist; any failure throws std::system_error, and the target is then cut back to its former
// length so that a later attempt does not append the same lines twice.
void _AppendFile(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace vz
