#include "support/text_encoding.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "db/utf8.h"
#include "platform/system_error_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vz {

namespace {
#ifdef _WIN32
std::string convert(const std::string& text, UINT from, UINT to) {
    const int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    const int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(to, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}
#endif
}  // namespace

std::string toSystemCodePage(const std::string& utf8) {
#ifdef _WIN32
    return convert(utf8, CP_UTF8, CP_ACP);
#else
    return utf8;
#endif
}

std::string fromSystemCodePage(const std::string& bytes) {
#ifdef _WIN32
    return convert(bytes, CP_ACP, CP_UTF8);
#else
    return bytes;
#endif
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

char16_t unitAt(std::string_view bytes, std::size_t i, bool bigEndian) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(bigEndian ? b0 << 8 | b1 : b1 << 8 | b0);
}

void appendUnit(std::string& out, char32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// The code point starting at `i` (advanced past it); U+FFFD for a malformed sequence.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (more < 0) return kReplacement;
    char32_t c = lead & (0x3F >> more);
    const std::size_t start = i;
    for (int k = 0; k < more; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        i = start;
        return kReplacement;
    }
    return c;
}

}  // namespace

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) units += unitAt(bytes, i, bigEndian);
    std::string out = db::utf8FromUtf16(units);
    if (bytes.size() % 2 != 0) db::appendUtf8(out, kReplacement);
    return out;
}

std::string utf8ToUtf16(std::string_view utf8, bool bigEndian) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, i);
        if (c < 0x10000) {
            appendUnit(out, c, bigEndian);
        } else {
            appendUnit(out, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
            appendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        }
    }
    return out;
}

std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& file, std::string& why) {
    // The version text is a few lines; a bigger file is not what it should be and is not read whole.
    constexpr std::size_t readLimit = 64 * 1024;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        why = ec ? errorText(ec) : "není to soubor";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(readLimit, '\0');
    if (in) in.read(bytes.data(), static_cast<std::streamsize>(readLimit));
    if (!in && !in.eof()) {
        why = std::generic_category().message(errno);
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::string text;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        text = bytes.substr(3);
    else if (bytes.rfind("\xFF\xFE", 0) == 0)
        text = utf16ToUtf8(bytes.substr(2), false);
    else if (bytes.rfind("\xFE\xFF", 0) == 0)
        text = utf16ToUtf8(bytes.substr(2), true);
    else
        text = fromSystemCodePage(bytes);

    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace vz
