#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// How a configuration file is stored, so that a change is written back in the same form.
// `Utf8`: without a mark; `AnsiCodePage`: not UTF-8 at all, written by Windows tools.
enum class IniEncoding { Utf8, Utf8WithMark, Utf16Le, Utf16Be, AnsiCodePage };

// A configuration file's content as text whose lines end in "\n" alone, with what the file used.
struct IniText {
    std::string text;
    IniEncoding encoding = IniEncoding::Utf8;
    std::string lineEnd = "\n";          // "\r\n", "\r" or "\n": the first one the file uses
    std::vector<std::string> problems;   // what could not be read as it stood
};

// UTF-16 with its byte-order mark is decoded to UTF-8; UTF-8 loses its mark; a file that is not
// UTF-8 is read in the ANSI code page. CR, LF and CR LF all end a line. NUL characters are
// dropped and reported.
IniText decodeIniFile(std::string_view bytes);

// Back to the stored form: the encoding and the line end of `form`. A text that the ANSI code
// page cannot hold is written as UTF-8 with its mark, so that nothing is lost.
std::string encodeIniFile(const std::string& text, const IniText& form);

// The text as the parser should see it: a line that opens a section name without closing it
// would swallow what follows, so it is blanked and reported.
std::string parsableIniText(const std::string& text, std::vector<std::string>& problems);

}  // namespace vz
