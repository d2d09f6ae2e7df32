#include "support/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vz {
namespace {

// Civil date of a day number counted from 30 December 1899.
struct CivilDate {
    int year, month, day;
};

CivilDate civilFromSerial(long long serial) {
    // Shift to days since 1 March of year 0 of the proleptic Gregorian calendar.
    constexpr long long daysFrom0000To1899_12_30 = 693959;
    long long z = serial + daysFrom0000To1899_12_30 - 60;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

}  // namespace

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string s) {
    for (char& c : s) c = lowerAscii(c);
    return s;
}

std::string copyOf(const std::string& text, long from1, long count) {
    if (from1 < 1) from1 = 1;
    if (count <= 0 || from1 > static_cast<long>(text.size())) return {};
    return text.substr(static_cast<std::size_t>(from1 - 1), static_cast<std::size_t>(count));
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string _ReplaceText(const std::string& text, const std::string& pattern, const std::string& replacement,
                         const std::string& options) {
    if (pattern.empty()) return text;
    const bool ignoreCase = upperAscii(options).find('U') != std::string::npos;
    const std::string search = ignoreCase ? upperAscii(text) : text;
    const std::string wanted = ignoreCase ? upperAscii(pattern) : pattern;
    std::string result;
    std::size_t from = 0;
    for (std::size_t p = search.find(wanted); p != std::string::npos; p = search.find(wanted, from)) {
        result.append(text, from, p - from);
        result += replacement;
        from = p + wanted.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

int _NthPos(const std::string& substring, const std::string& text, int n) {
    if (n <= 0 || substring.empty()) return 0;
    // A mask that differs from the substring at every position, written over each occurrence
    // found so that the next search cannot find it again.
    std::string mask = substring;
    for (char& c : mask) c = c == '0' ? 'X' : '0';
    std::string work = text;
    std::size_t position = std::string::npos;
    for (int round = 0; round < n; ++round) {
        position = work.find(substring);
        if (position == std::string::npos) return 0;
        work.replace(position, mask.size(), mask);
    }
    return static_cast<int>(position) + 1;
}

std::string _PrevodDatumuSQL(double date) {
    constexpr double firstOfJanuary3000 = 401769;
    if (!(date > 0)) return "-2 ";
    const CivilDate d = civilFromSerial(static_cast<long long>(std::floor(std::min(date, firstOfJanuary3000))));
    char text[40];
    std::snprintf(text, sizeof text, "cast('%04d%02d%02d' as Datetime) ", d.year, d.month, d.day);
    return text;
}

std::string VersionString(std::uint32_t ms, std::uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

}  // namespace vz
