#pragma once
#include <string>

namespace vz {

// The program's texts are UTF-8; files that people read with ordinary tools (the log,
// verze.txt) are in the system's code page: the ANSI code page on Windows, UTF-8 elsewhere.
std::string toSystemCodePage(const std::string& utf8);
std::string fromSystemCodePage(const std::string& bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace vz
