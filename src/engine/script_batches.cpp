#include "engine/script_batches.h"

#include <array>
#include <cstring>

#include "support/sql_literal_substitution.h"
#include "support/text_utils.h"

namespace vz {

namespace {

constexpr std::string_view kInstalMarker = "/*%ZDATA_INSTAL%*/";
constexpr std::string_view kRMarker = "/*%R_%*/";
constexpr std::string_view kLoginMarker = "%$Jmeno%";
constexpr std::string_view kPasswordMarker = "%$Heslo%";
constexpr std::string_view kServerMarker = "%$SQLSERVER%";

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void replaceExact(std::string& batch, std::string_view marker, const std::string& value) {
    if (batch.find(marker) != std::string::npos) batch = _ReplaceText(batch, std::string(marker), value, "");
}

// Login data go into literals with their apostrophes doubled, so that a password cannot end the
// literal and become part of the statement.
void replaceIgnoringCase(std::string& batch, std::string_view marker, const std::string& value) {
    if (containsIgnoringCase(batch, marker)) batch = replaceMarkerLiteralAware(batch, marker, value);
}

}  // namespace

std::size_t countScriptLines(std::string_view script) {
    const char* p = script.data();
    const char* const end = p + script.size();
    std::size_t breaks = 0;
#ifdef VZ_SCRIPT_SSE2
    // Every LF is a break, and every CR that no LF follows (CR LF is one break). Each byte lane
    // counts its breaks in a byte; the lanes are summed before they can overflow.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 17) {
        __m128i lanes = zero;
        for (int i = 0; i < 255 && end - p >= 17; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr));
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(v, lf), loneCr));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        breaks += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                  static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n') ++breaks;
        else if (*p == '\r' && !(p + 1 < end && p[1] == '\n')) ++breaks;
    }
    if (script.empty()) return 0;
    const char last = script.back();
    return breaks + (last == '\r' || last == '\n' ? 0 : 1);
}

std::size_t goLineCount(std::string_view line) {
    constexpr std::size_t kNotGo = 0;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && blank(line[i])) ++i;
    if (n - i < 2 || (line[i] | 0x20) != 'g' || (line[i + 1] | 0x20) != 'o') return kNotGo;
    i += 2;
    const std::size_t afterGo = i;
    while (i < n && blank(line[i])) ++i;
    std::size_t count = 1;
    if (i < n && line[i] >= '0' && line[i] <= '9') {
        if (i == afterGo) return kNotGo;   // "GO5"
        constexpr std::size_t kMostRuns = 1000000;
        count = 0;
        for (; i < n && line[i] >= '0' && line[i] <= '9'; ++i) {
            count = count * 10 + static_cast<std::size_t>(line[i] - '0');
            if (count > kMostRuns) return kNotGo;
        }
        if (count == 0) return kNotGo;
        while (i < n && blank(line[i])) ++i;
    }
    if (i == n) return count;
    return n - i >= 2 && line[i] == '-' && line[i + 1] == '-' ? count : kNotGo;
}

void ScriptLexer::follow(std::string_view line) {
    // Scripts run to hundreds of megabytes: the plain characters of a place are skipped in one go.
    static constexpr auto opensInCode = [] {
        std::array<bool, 256> table{};
        for (const unsigned char c : {'\'', '[', '"', '-', '/'}) table[c] = true;
        return table;
    }();
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
        switch (place_) {
            case Place::Code: {
#ifdef VZ_SCRIPT_SSE2
                // Sixteen characters at a time while none of them can open anything.
                {
                    const __m128i quote = _mm_set1_epi8('\''), bracket = _mm_set1_epi8('['),
                                  dquote = _mm_set1_epi8('"'), dash = _mm_set1_epi8('-'), slash = _mm_set1_epi8('/');
                    while (end - p >= 16) {
                        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                        const __m128i hits = _mm_or_si128(
                            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, bracket)),
                            _mm_or_si128(_mm_cmpeq_epi8(v, dquote),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, dash), _mm_cmpeq_epi8(v, slash))));
                        const int mask = _mm_movemask_epi8(hits);
                        if (mask != 0) {
                            p += std::countr_zero(static_cast<unsigned>(mask));
                            break;
                        }
                        p += 16;
                    }
                }
#endif
                while (p < end && !opensInCode[static_cast<unsigned char>(*p)]) ++p;
                if (p == end) return;
                const char c = *p++;
                const char next = p < end ? *p : '\0';
                if (c == '\'') place_ = Place::Literal;
                else if (c == '[') place_ = Place::BracketName;
                else if (c == '"') place_ = Place::QuotedName;
                else if (c == '-' && next == '-') return;   // the rest of the line is a comment
                else if (c == '/' && next == '*') {
                    place_ = Place::BlockComment;
                    depth_ = 1;
                    ++p;
                }
                break;
            }
            case Place::Literal:
            case Place::BracketName:
            case Place::QuotedName: {
                // The closing character doubled stands for itself and ends nothing.
                const char closing = place_ == Place::Literal ? '\'' : place_ == Place::BracketName ? ']' : '"';
                p = static_cast<const char*>(std::memchr(p, closing, static_cast<std::size_t>(end - p)));
                if (!p) return;
                ++p;
                if (p < end && *p == closing) ++p;
                else place_ = Place::Code;
                break;
            }
            case Place::BlockComment: {
                const char c = *p++;
                const char next = p < end ? *p : '\0';
                if (c == '/' && next == '*') {
                    ++depth_;
                    ++p;
                } else if (c == '*' && next == '/') {
                    ++p;
                    if (--depth_ == 0) place_ = Place::Code;
                }
                break;
            }
        }
    }
}

bool isBlank(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

bool containsIgnoringCase(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return true;
    if (text.size() < pattern.size()) return false;
    const auto matchesAt = [&](std::size_t i) {
        for (std::size_t j = 0; j < pattern.size(); ++j)
            if (upperAscii(text[i + j]) != upperAscii(pattern[j])) return false;
        return true;
    };
    const std::size_t lastStart = text.size() - pattern.size();
    const char first = pattern[0];
    if (upperAscii(first) == first && (first < 'A' || first > 'Z')) {
        // The markers begin with a character that has no case: jump between its occurrences.
        const char* const base = text.data();
        const char* p = base;
        while ((p = static_cast<const char*>(std::memchr(p, first, lastStart + 1 - static_cast<std::size_t>(p - base))))) {
            if (matchesAt(static_cast<std::size_t>(p - base))) return true;
            if (static_cast<std::size_t>(++p - base) > lastStart) break;
        }
        return false;
    }
    for (std::size_t i = 0; i <= lastStart; ++i)
        if (matchesAt(i)) return true;
    return false;
}

unsigned findMarkers(std::string_view batch) {
    // One pass from "%" to "%": every marker holds one, and most batches have none at all.
    unsigned found = 0;
    const char* const base = batch.data();
    const std::size_t size = batch.size();
    const auto at = [&](std::size_t i, std::string_view marker, bool ignoreCase) {
        if (i > size || size - i < marker.size()) return false;
        const std::string_view piece = batch.substr(i, marker.size());
        return ignoreCase ? containsIgnoringCase(piece, marker) : piece == marker;
    };
    for (const char* p = base; (p = static_cast<const char*>(std::memchr(p, '%', size - static_cast<std::size_t>(p - base))));
         ++p) {
        const std::size_t i = static_cast<std::size_t>(p - base);
        // "%" is common in LIKE patterns: look at the neighbours before comparing markers.
        if (i >= 2 && base[i - 1] == '*' && base[i - 2] == '/') {
            if (at(i - 2, kInstalMarker, false)) found |= kInstalMarkerFound;
            if (at(i - 2, kRMarker, false)) found |= kRMarkerFound;
        }
        if (i + 1 < size && base[i + 1] == '$') {
            if (at(i, kLoginMarker, true)) found |= kLoginMarkerFound;
            if (at(i, kPasswordMarker, true)) found |= kPasswordMarkerFound;
            if (at(i, kServerMarker, true)) found |= kServerMarkerFound;
        }
        if (static_cast<std::size_t>(p + 1 - base) >= size) break;
    }
    return found;
}

void replaceMarkers(std::string& batch, const MarkerValues& values) {
    if (findMarkers(batch) == 0) return;
    replaceExact(batch, kInstalMarker, values.installDatabase + "..");
    replaceExact(batch, kRMarker, "R_");
    replaceIgnoringCase(batch, kLoginMarker, values.login);
    replaceIgnoringCase(batch, kPasswordMarker, values.password);
    replaceIgnoringCase(batch, kServerMarker, values.server);
}

}  // namespace vz
