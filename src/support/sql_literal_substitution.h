#pragma once
#include <string>
#include <string_view>

namespace vz {

// Replaces every occurrence of `marker` (ASCII letters in any case) in the SQL text `sql`.
// Where an occurrence stands inside a string literal ('...', apostrophes doubled inside), the
// value goes in with its apostrophes doubled, so that it stays text and cannot close the literal;
// elsewhere (code, comments, quoted names) it goes in as it is.
std::string replaceMarkerLiteralAware(std::string_view sql, std::string_view marker, std::string_view value);

}  // namespace vz
