/*
 * Converts configuration bytes to UTF-8 text with "\n" line ends and back again. decodeIniFile
 * picks the encoding from a mark or from UTF-8 validity, records the first line end and gathers
 * problems as messages, not exceptions. encodeIniFile uses that IniText to restore the stored
 * form. parsableIniText drops lines that open a section without closing it.
 */
#include "support/ini_text.h"

#include "support/ansi_code_page.h"
#include "support/text_encoding.h"

namespace vz {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// The first break decides: "a\r\nb\n" gives "\r\n", a lone CR gives "\r", and text with no break
// gives "\n".
std::string lineEndOf(std::string_view text) {
    const auto at = text.find_first_of("\r\n");
    if (at == std::string_view::npos || text[at] == '\n') return "\n";
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

}  // namespace

IniText decodeIniFile(std::string_view bytes) {
    IniText result;
    std::string raw;
    // Marks are tested before the UTF-8 check, since a UTF-8 mark is itself valid UTF-8 and would
    // otherwise stay in the text.
    if (startsWith(bytes, "\xFF\xFE")) {
        result.encoding = IniEncoding::Utf16Le;
        raw = utf16ToUtf8(bytes.substr(2), false);
    } else if (startsWith(bytes, "\xFE\xFF")) {
        result.encoding = IniEncoding::Utf16Be;
        raw = utf16ToUtf8(bytes.substr(2), true);
    } else if (startsWith(bytes, "\xEF\xBB\xBF")) {
        result.encoding = IniEncoding::Utf8WithMark;
        raw = bytes.substr(3);
    } else if (isUtf8(bytes)) {
        raw = bytes;
    } else {
        result.encoding = IniEncoding::AnsiCodePage;
        raw = ansiToUtf8(bytes);
    }
    // An odd byte count leaves the last UTF-16 unit incomplete; this is reported, and decoding
    // still goes ahead.
    if ((result.encoding == IniEncoding::Utf16Le || result.encoding == IniEncoding::Utf16Be) && bytes.size() % 2 != 0)
        result.problems.push_back("soubor v UTF-16 končí neúplným znakem");
    result.lineEnd = lineEndOf(raw);
    result.text.reserve(raw.size());
    int line = 1;
    bool nulReported = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            result.text += '\n';
            ++line;
        } else if (c == '\n') {
            result.text += '\n';
            ++line;
        } else if (c == '\0') {
            // Every NUL is dropped, but only the first is reported.
            if (!nulReported) result.problems.push_back("znak NUL na řádku " + std::to_string(line) + " vynechán");
            nulReported = true;
        } else {
            result.text += c;
        }
    }
    return result;
}

std::string encodeIniFile(const std::string& text, const IniText& form) {
    std::string lines;
    lines.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            lines += form.lineEnd;
        else
            lines += c;
    }
    switch (form.encoding) {
        case IniEncoding::Utf16Le: return "\xFF\xFE" + utf8ToUtf16(lines, false);
        case IniEncoding::Utf16Be: return "\xFE\xFF" + utf8ToUtf16(lines, true);
        case IniEncoding::Utf8WithMark: return "\xEF\xBB\xBF" + lines;
        case IniEncoding::AnsiCodePage: {
            // utf8ToAnsi gives nothing when the code page cannot hold the text; the file then
            // becomes UTF-8 with a mark, and later reads see Utf8WithMark.
            if (auto ansi = utf8ToAnsi(lines)) return *ansi;
            return "\xEF\xBB\xBF" + lines;
        }
        case IniEncoding::Utf8: break;
    }
    return lines;
}

std::string parsableIniText(const std::string& text, std::vector<std::string>& problems) {
    std::string out;
    out.reserve(text.size());
    int line = 1;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view l(text.data() + start, end - start);
        const auto first = l.find_first_not_of(" \t");
        // The test is a '[' after blanks with no ']' anywhere on the line: "[SQL" is dropped,
        // "[SQL]x" is kept.
        const bool openSection = first != std::string_view::npos && l[first] == '[' && l.find(']') == std::string_view::npos;
        if (openSection)
            problems.push_back("řádek " + std::to_string(line) + " \"" + std::string(l) + "\" není název sekce, vynechán");
        else
            out.append(l);
        // The break is kept even for a dropped line, so later lines keep their numbers, and none
        // is added after an unterminated last line.
        if (end < text.size()) out += '\n';
        start = end + 1;
        ++line;
    }
    return out;
}

}  // namespace vz
