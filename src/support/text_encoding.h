#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// The program's texts are UTF-8; files that people read with ordinary tools (the log,
// verze.txt) are in the system's code page: the ANSI code page on Windows, UTF-8 elsewhere.
std::string toSystemCodePage(const std::string& utf8);
std::string fromSystemCodePage(const std::string& bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// The lines of a text file: a byte-order mark selects the encoding (UTF-8, UTF-16), otherwise
// the system's code page. Answers UTF-8 lines without their line ends; nothing when the file
// cannot be read (errno tells why).
std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& file);

}  // namespace vz
