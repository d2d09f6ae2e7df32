#pragma once
#include <string>

namespace vz {

// `vurazavur.ini` access. Sections and keys are matched without regard to case; a missing
// file, section or key reads as the empty text. An empty file name means `SouborIni`.
std::string _ReadIni(const std::string& section, const std::string& key,
                     const std::string& file = {});

// Writes the value only when it differs from the current one (exact comparison) and keeps
// every other line of the file as it was. Throws std::runtime_error when the file cannot be
// written. Always answers true otherwise.
bool _WriteIni(const std::string& section, const std::string& key, const std::string& value,
               const std::string& file = {});

}  // namespace vz
