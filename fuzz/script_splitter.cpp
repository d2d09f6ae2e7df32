// The fast script reader against a plain reference: the same line count and the same batches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/script_batches.h"
#include "fuzz_check.h"

namespace {

std::vector<std::string> referenceLines(std::string_view script) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < script.size()) {
        std::size_t end = i;
        while (end < script.size() && script[end] != '\r' && script[end] != '\n') ++end;
        lines.emplace_back(script.substr(i, end - i));
        i = end;
        if (i < script.size() && script[i] == '\r') ++i;
        if (i < script.size() && script[i] == '\n') ++i;
    }
    return lines;
}

std::string trimmedLine(const std::string& line) {
    std::size_t first = 0, last = line.size();
    while (first < last && static_cast<unsigned char>(line[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(line[last - 1]) <= ' ') --last;
    return line.substr(first, last - first);
}

// How often a GO line runs its batch; 0 for any other line. "GO", "GO n" (n from 1 to a
// million, after a blank), either with a comment behind two dashes.
std::size_t referenceGoCount(const std::string& line) {
    const std::string word = trimmedLine(line);
    if (word.size() < 2 || (word[0] != 'G' && word[0] != 'g') || (word[1] != 'O' && word[1] != 'o')) return 0;
    std::string rest = word.substr(2);
    const std::size_t comment = rest.find("--");
    if (comment != std::string::npos) rest = rest.substr(0, comment);
    const std::string count = trimmedLine(rest);
    if (count.empty()) return 1;
    if (static_cast<unsigned char>(rest[0]) > ' ') return 0;
    std::size_t value = 0;
    for (const char c : count) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::size_t>(c - '0');
        if (value > 1000000) return 0;
    }
    return value;
}

// Where the next line begins after `line`: 0 in code, 1 in a literal, 2 in [a name], 3 in "a name",
// 4 + n at depth n of block comments.
int referenceFollow(int place, const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool pair = i + 1 < line.size();
        if (place == 0) {
            if (c == '-' && pair && line[i + 1] == '-') return 0;
            if (c == '/' && pair && line[i + 1] == '*') {
                place = 5;
                ++i;
            } else if (c == '\'') {
                place = 1;
            } else if (c == '[') {
                place = 2;
            } else if (c == '"') {
                place = 3;
            }
        } else if (place <= 3) {
            const char closing = place == 1 ? '\'' : place == 2 ? ']' : '"';
            if (c == closing) {
                if (pair && line[i + 1] == closing) ++i;
                else place = 0;
            }
        } else if (c == '*' && pair && line[i + 1] == '/') {
            place = place == 5 ? 0 : place - 1;
            ++i;
        } else if (c == '/' && pair && line[i + 1] == '*') {
            ++place;
            ++i;
        }
    }
    return place;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = referenceLines(script);

    std::vector<std::pair<std::string, std::size_t>> expected;
    std::string batch;
    int place = 0;
    for (const auto& line : lines) {
        const std::size_t runs = place == 0 ? referenceGoCount(line) : 0;
        if (runs > 0) {
            if (!batch.empty()) expected.emplace_back(batch, runs);
            batch.clear();
            continue;
        }
        if (!line.empty() || place != 0) batch += line + "\r\n";
        place = referenceFollow(place, line);
    }

    std::vector<std::pair<std::string, std::size_t>> got;
    vz::ScriptReader reader(script);
    std::size_t read = 0;
    while (reader.readLine()) {
        ++read;
        if (reader.batchClosed()) got.emplace_back(reader.batch(), reader.repeat());
    }
    FUZZ_CHECK(read == lines.size());
    FUZZ_CHECK(vz::countScriptLines(script) == lines.size());
    FUZZ_CHECK(reader.batch() == batch);
    FUZZ_CHECK(got == expected);
    return 0;
}
