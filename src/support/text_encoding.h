#pragma once
#include <string>
#include <string_view>

namespace vz {

// The program's texts are UTF-8; files that people read with ordinary tools (the log,
// verze.txt) are in the system's code page: the ANSI code page on Windows, UTF-8 elsewhere.
std::string toSystemCodePage(const std::string& utf8);
std::string fromSystemCodePage(const std::string& bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// UTF-16 bytes (without a byte-order mark) to UTF-8 and back. A lone surrogate, an odd last
// byte and a malformed UTF-8 sequence each become U+FFFD, so the result is always well formed.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string utf8ToUtf16(std::string_view utf8, bool bigEndian);

}  // namespace vz
