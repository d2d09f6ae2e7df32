#include "engine/created_objects.h"

#include <cctype>
#include <string>

namespace vz {

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$'; }
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The script without its comments ("--" to the line end, "/* */" nested as the server nests
// them); string literals are kept, since dynamic SQL creates objects too.
std::string withoutComments(std::string_view script) {
    std::string out;
    out.reserve(script.size());
    std::size_t i = 0;
    while (i < script.size()) {
        if (script.compare(i, 2, "--") == 0) {
            while (i < script.size() && script[i] != '\n') ++i;
        } else if (script.compare(i, 2, "/*") == 0) {
            int depth = 0;
            do {
                if (script.compare(i, 2, "/*") == 0) {
                    ++depth;
                    i += 2;
                } else if (script.compare(i, 2, "*/") == 0) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (depth > 0 && i < script.size());
            out += ' ';
        } else {
            out += script[i++];
        }
    }
    return out;
}

// The word at `i` (letters compared without case); `i` moves past it and the blanks after it.
bool takeWord(const std::string& text, std::size_t& i, std::string_view word) {
    if (text.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
    if (i + word.size() < text.size() && isWordChar(text[i + word.size()])) return false;
    i += word.size();
    while (i < text.size() && isBlank(text[i])) ++i;
    return true;
}

// One part of a name: [bracketed], "quoted" or a plain word.
std::string namePart(const std::string& text, std::size_t& i) {
    std::string part;
    if (i < text.size() && (text[i] == '[' || text[i] == '"')) {
        const char close = text[i] == '[' ? ']' : '"';
        for (++i; i < text.size(); ++i) {
            if (text[i] == close) {
                if (i + 1 < text.size() && text[i + 1] == close) {
                    part += close;
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            part += text[i];
        }
        return part;
    }
    while (i < text.size() && isWordChar(text[i])) part += text[i++];
    return part;
}

}  // namespace

NameSet createdObjectNames(std::string_view script) {
    NameSet names;
    const std::string text = withoutComments(script);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && isWordChar(text[at - 1])) continue;
        std::size_t i = at;
        if (!takeWord(text, i, "create")) continue;
        if (takeWord(text, i, "or")) {
            if (!takeWord(text, i, "alter")) continue;
        }
        if (!(takeWord(text, i, "procedure") || takeWord(text, i, "proc") || takeWord(text, i, "function") ||
              takeWord(text, i, "view") || takeWord(text, i, "trigger")))
            continue;
        // schema.name or name: the last part is the object's name.
        std::string name = namePart(text, i);
        while (i < text.size() && text[i] == '.') {
            ++i;
            name = namePart(text, i);
        }
        if (!name.empty()) names.insert(name);
    }
    return names;
}

}  // namespace vz
