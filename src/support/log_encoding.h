#pragma once
#include <string>

namespace vz {

// The encoding of the log's files. On Windows always Windows-1250, the code page a Czech system
// writes the log in, also where the system's ANSI code page is another one (an English server's
// 1252 has no "ř"): the cumulative logs kept at customers stay in one encoding, and every letter
// of the program's Czech texts has its place. A character of a name the code page lacks is
// written as "?". Elsewhere UTF-8, the system's own.
std::string toLogEncoding(const std::string& utf8);
std::string fromLogEncoding(const std::string& bytes);
// The charset the log's bytes are in, as MIME names it (the mail's attachment).
const char* logCharset();

}  // namespace vz
