#include "support/sql_literal_substitution.h"

#include "support/text_utils.h"

namespace vz {
namespace {

bool markerAt(std::string_view sql, std::size_t at, std::string_view marker) {
    if (marker.empty() || sql.size() - at < marker.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i)
        if (lowerAscii(sql[at + i]) != lowerAscii(marker[i])) return false;
    return true;
}

void appendQuoted(std::string& out, std::string_view value) {
    for (const char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
}

// Where the scanner stands: only the literal changes what a value becomes; comments and quoted
// names matter because an apostrophe inside them opens no literal.
enum class Place { Code, Literal, LineComment, BlockComment, BracketName, QuotedName };

}  // namespace

std::string replaceMarkerLiteralAware(std::string_view sql, std::string_view marker, std::string_view value) {
    std::string out;
    out.reserve(sql.size());
    Place place = Place::Code;
    std::size_t i = 0;
    while (i < sql.size()) {
        if (markerAt(sql, i, marker)) {
            if (place == Place::Literal)
                appendQuoted(out, value);
            else
                out += value;
            i += marker.size();
            continue;
        }
        const char c = sql[i];
        const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
        out += c;
        ++i;
        switch (place) {
            case Place::Code:
                if (c == '\'') place = Place::Literal;
                else if (c == '[') place = Place::BracketName;
                else if (c == '"') place = Place::QuotedName;
                else if (c == '-' && next == '-') place = Place::LineComment;
                else if (c == '/' && next == '*') place = Place::BlockComment;
                else continue;
                // The second character of a two-character opener is part of it.
                if (place == Place::LineComment || place == Place::BlockComment) out += sql[i++];
                break;
            case Place::Literal:
                if (c == '\'') {
                    if (next == '\'') out += sql[i++];  // a doubled apostrophe stays in the literal
                    else place = Place::Code;
                }
                break;
            case Place::LineComment:
                if (c == '\n' || c == '\r') place = Place::Code;
                break;
            case Place::BlockComment:
                if (c == '*' && next == '/') {
                    out += sql[i++];
                    place = Place::Code;
                }
                break;
            case Place::BracketName:
                if (c == ']') {
                    if (next == ']') out += sql[i++];
                    else place = Place::Code;
                }
                break;
            case Place::QuotedName:
                if (c == '"') place = Place::Code;
                break;
        }
    }
    return out;
}

}  // namespace vz
