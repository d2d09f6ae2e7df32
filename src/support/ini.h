#pragma once
#include <functional>
#include <string>

namespace vz {

// `vurazavur.ini` access. Sections and keys are matched without regard to case; a missing
// file, section or key reads as the empty text.
std::string _ReadIni(const std::string& section, const std::string& key, const std::string& file);

// Files stored as UTF-16 (with a byte-order mark) are read and written back as UTF-16; CR, LF
// and CR LF end lines alike. What cannot be read as it stands (a NUL character, a section name
// left open) is skipped and reported to the problem reporter, once for each version of a file.
//
// Writes the value only when it differs from the current one (exact comparison) and keeps
// every other line of the file as it was, in the file's encoding. The file is replaced whole, so
// a failed write leaves it as it was; a new file is readable by its owner only (less when the
// umask says so), an existing one keeps its mode. A link in the file's place is followed and the
// file it leads to is written; a link that leads nowhere is refused. Throws
// std::runtime_error (std::system_error) when the file cannot be written. Always answers true
// otherwise.
bool _WriteIni(const std::string& section, const std::string& key, const std::string& value,
               const std::string& file);

// Where the configuration's reading problems go (the log); `owner` identifies the registration so
// that only its owner removes it. Problems found while nobody was registered go to the next
// registration.
void setIniProblemReporter(const void* owner, std::function<void(const std::string&)> report);
void clearIniProblemReporter(const void* owner);

}  // namespace vz
