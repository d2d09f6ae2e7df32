#pragma once
#include <cstdint>
#include <string>

namespace vz {

// Plain ASCII upper-casing: letters with diacritics stay as they are.
std::string upperAscii(std::string s);
char lowerAscii(char c);
std::string lowerAscii(std::string s);

// The text without blanks, tabs and line ends at either end.
std::string trimmed(const std::string& text);

// `count` characters from the 1-based position `from1`; out-of-range parts are simply shorter.
std::string copyOf(const std::string& text, long from1, long count);

// Every occurrence of `pattern` in `text` replaced by `replacement`, from the left, without
// overlaps and without searching the replacement again. Options containing "U" (any case)
// search without regard to ASCII letter case; the text between occurrences keeps its case.
// An empty pattern replaces nothing.
std::string _ReplaceText(const std::string& text, const std::string& pattern, const std::string& replacement,
                         const std::string& options);

// Position (counted from 1) of the n-th non-overlapping occurrence of `substring` in `text`,
// counted from the left; 0 when there are fewer than n, when n <= 0 or the substring is empty.
int _NthPos(const std::string& substring, const std::string& text, int n);

// A date (days since 30 December 1899, the time as the fraction) as an SQL expression:
// "cast('yyyymmdd' as Datetime) ", clamped to 1 January 3000; "-2 " for the zero date and
// anything before it (the server reads -2 as 30 December 1899). The time of day is dropped.
std::string _PrevodDatumuSQL(double date);

// "a.b.c.d" from the two 32-bit words of a file version (upper and lower halves of each).
std::string VersionString(std::uint32_t ms, std::uint32_t ls);

}  // namespace vz
