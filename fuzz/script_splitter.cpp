// The fast script reader against a plain reference: the same line count and the same batches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// GO alone on its line, blanks and control characters around it.
bool referenceIsGo(const std::string& line) {
    std::size_t first = 0, last = line.size();
    while (first < last && static_cast<unsigned char>(line[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(line[last - 1]) <= ' ') --last;
    const std::string word = line.substr(first, last - first);
    return word == "GO" || word == "go" || word == "Go" || word == "gO";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = referenceLines(script);

    std::vector<std::string> expected;
    std::string batch;
    for (const auto& line : lines) {
        if (referenceIsGo(line)) {
            if (!batch.empty()) expected.push_back(batch);
            batch.clear();
        } else if (!line.empty()) {
            batch += line + "\r\n";
        }
    }

    std::vector<std::string> got;
    vz::ScriptReader reader(script);
    std::size_t read = 0;
    while (reader.readLine()) {
        ++read;
        if (reader.batchClosed()) got.push_back(reader.batch());
    }
    FUZZ_CHECK(read == lines.size());
    FUZZ_CHECK(vz::countScriptLines(script) == lines.size());
    FUZZ_CHECK(reader.batch() == batch);
    FUZZ_CHECK(got == expected);
    return 0;
}
