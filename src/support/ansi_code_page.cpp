/*
 * Converts text between UTF-8 and Windows-1250 or the system's ANSI code page, and checks that
 * bytes are well-formed UTF-8. sequenceLength validates one sequence and decodeSequence turns a
 * validated sequence into a code point; utf8ToWindows1250 and isUtf8 walk the text with these two.
 * On Windows, the ANSI functions use the system conversion calls; elsewhere they use the
 * Windows-1250 functions.
 */
#include "support/ansi_code_page.h"

#include <array>

#include "db/utf8.h"
#include "support/text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vz {

namespace {

// Length of the UTF-8 sequence at `i`, 0 when it is malformed.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // Leads 0x80 to 0xC1 and above 0xF4 are rejected as malformed; 0xC0 and 0xC1 could only start
    // overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // Only the second byte has the narrowed range; later bytes just need the 10xxxxxx pattern. For
    // example, E0 9F 80 fails because 0x9F is below 0xA0.
    if (i + length > s.size() || b(i + 1) < low || b(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    return length;
}

// Windows-1250, 0x80 to 0xFF; U+FFFD where the code page has no character.
constexpr std::array<char16_t, 128> kWindows1250 = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164,
    0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0161, 0x203A,
    0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9,
    0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139,
    0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1,
    0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD,
    0x0163, 0x02D9};

// Expects a length that sequenceLength accepted. For example, C3 A9 gives (0x03 << 6) | 0x29 =
// 0xE9.
char32_t decodeSequence(std::string_view s, std::size_t i, std::size_t length) {
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
    switch (length) {
        case 1: return b(i);
        case 2: return (b(i) & 0x1F) << 6 | (b(i + 1) & 0x3F);
        case 3: return (b(i) & 0x0F) << 12 | (b(i + 1) & 0x3F) << 6 | (b(i + 2) & 0x3F);
        default: return (b(i) & 0x07) << 18 | (b(i + 1) & 0x3F) << 12 | (b(i + 2) & 0x3F) << 6 | (b(i + 3) & 0x3F);
    }
}

}  // namespace

std::string windows1250ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 pass through unchanged; the other bytes index the table, and unmapped
        // slots yield U+FFFD.
        db::appendUtf8(out, byte < 0x80 ? byte : kWindows1250[byte - 0x80]);
    }
    return out;
}

std::optional<std::string> utf8ToWindows1250(std::string_view utf8, std::optional<char> missing) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = sequenceLength(utf8, i);
        // A malformed byte becomes U+FFFD and is skipped on its own, so it ends up as missing or
        // ends the conversion.
        const char32_t c = length == 0 ? char32_t{0xFFFD} : decodeSequence(utf8, i, length);
        i += length == 0 ? 1 : length;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        std::size_t at = 0;
        while (at < kWindows1250.size() && (kWindows1250[at] != c || c == 0xFFFD)) ++at;
        if (at < kWindows1250.size())
            out += static_cast<char>(0x80 + at);
        else if (missing)
            out += *missing;
        else
            return std::nullopt;
    }
    return out;
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

#ifdef _WIN32
std::string ansiToUtf8(std::string_view bytes) { return fromSystemCodePage(std::string(bytes)); }

std::optional<std::string> utf8ToAnsi(std::string_view utf8) {
    const std::string text(utf8);
    // Each call runs twice, first to measure and then to convert. lossy reports characters that
    // have no ANSI form, and WC_NO_BEST_FIT_CHARS keeps lookalike substitutes from hiding them.
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    BOOL lossy = FALSE;
    const int narrow = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), wide, nullptr, 0, nullptr, &lossy);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), wide, out.data(), narrow, nullptr, &lossy);
    if (lossy) return std::nullopt;
    return out;
}
#else
std::string ansiToUtf8(std::string_view bytes) { return windows1250ToUtf8(bytes); }

// No missing character is given, so any character without a Windows-1250 form makes the result
// empty.
std::optional<std::string> utf8ToAnsi(std::string_view utf8) { return utf8ToWindows1250(utf8); }
#endif

}  // namespace vz
