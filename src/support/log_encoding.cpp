/*
 * Converts text between the program's UTF-8 and the log files' bytes: on Windows through the
 * Windows-1250 helpers with '?' for unmapped characters, elsewhere passing bytes through
 * unchanged.
 */
#include "support/log_encoding.h"

#include "support/ansi_code_page.h"

namespace vz {

#ifdef _WIN32
std::string toLogEncoding(const std::string& utf8) { return *utf8ToWindows1250(utf8, '?'); }
std::string fromLogEncoding(const std::string& bytes) { return windows1250ToUtf8(bytes); }
const char* logCharset() { return "windows-1250"; }
#else
std::string toLogEncoding(const std::string& utf8) { return utf8; }
std::string fromLogEncoding(const std::string& bytes) { return bytes; }
const char* logCharset() { return "UTF-8"; }
#endif

}  // namespace vz
