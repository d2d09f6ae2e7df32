#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vz {

// Files that Windows tools write without a byte-order mark are in the ANSI code page: the
// system's own on Windows; elsewhere Windows-1250, the code page of the Czech installations
// such files come from (the system's code page there is UTF-8, which they are not).

// Windows-1250 (the code page of Czech Windows) bytes as UTF-8.
std::string windows1250ToUtf8(std::string_view bytes);
// UTF-8 in Windows-1250. A character the code page lacks (or a malformed sequence) becomes
// `missing`; without it, nothing is answered.
std::optional<std::string> utf8ToWindows1250(std::string_view utf8, std::optional<char> missing = std::nullopt);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(std::string_view bytes);
// ANSI code page bytes as UTF-8.
std::string ansiToUtf8(std::string_view bytes);
// UTF-8 in the ANSI code page; nothing when some character has no place in it.
std::optional<std::string> utf8ToAnsi(std::string_view utf8);

}  // namespace vz
