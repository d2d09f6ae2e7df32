#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// The program's texts are UTF-8; files that people read with ordinary tools (the log,
// verze.txt) are in the system's code page: the ANSI code page on Windows, UTF-8 elsewhere.
std::string toSystemCodePage(const std::string& utf8);
std::string fromSystemCodePage(const std::string& bytes);

// UTF-16 bytes (without a byte-order mark) to UTF-8 and back. A lone surrogate, an odd last
// byte and a malformed UTF-8 sequence each become U+FFFD, so the result is always well formed.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string utf8ToUtf16(std::string_view utf8, bool bigEndian);

// The lines of a text file: a byte-order mark selects the encoding (UTF-8, UTF-16), otherwise
// the system's code page. Answers UTF-8 lines without their line ends, from at most the file's
// first 64 KiB; nothing when it is not a readable file, with the reason in `why`.
std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& file, std::string& why);

}  // namespace vz
