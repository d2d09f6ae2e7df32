#pragma once
#include <string>
#include <string_view>

namespace vz::db {

// The program's one UTF-8 encoder, in the lowest layer that writes UTF-8 (the wide ODBC API
// answers UTF-16); the text encodings of support/ build on it.

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// UTF-16 code units to UTF-8; a surrogate that is not part of a pair becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view units);

}  // namespace vz::db
