// Whatever the configuration file holds, a value written is the value read back, and the other
// keys read as before. Input: the file's bytes, then after the last 0xFF byte "section\nkey\nvalue".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "support/ini.h"

namespace {

// What a configuration name or value can be: printable ASCII, no blanks at the ends, and
// nothing that the format itself reads as structure.
bool plain(std::string_view text, std::string_view forbidden) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    for (const char c : text)
        if (c < 0x20 || c > 0x7E || forbidden.find(c) != std::string_view::npos) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.rfind('\xFF');
    if (split == std::string_view::npos) return 0;
    const std::string_view file = input.substr(0, split);
    const std::string_view rest = input.substr(split + 1);
    const auto a = rest.find('\n');
    const auto b = a == std::string_view::npos ? a : rest.find('\n', a + 1);
    if (b == std::string_view::npos) return 0;
    const std::string section(rest.substr(0, a)), key(rest.substr(a + 1, b - a - 1)), value(rest.substr(b + 1));
    if (!plain(section, "[]=;#") || !plain(key, "[]=;#") || (!value.empty() && !plain(value, "<"))) return 0;

    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("vz-fuzz-ini-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    const std::string path = (folder / "vurazavur.ini").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;

    const std::string other = key == "OTHERKEY" ? "THIRDKEY" : "OTHERKEY";
    const std::string otherBefore = vz::_ReadIni(section, other, path);
    FUZZ_CHECK(vz::_WriteIni(section, key, value, path));
    FUZZ_CHECK(vz::_ReadIni(section, key, path) == value);
    FUZZ_CHECK(vz::_ReadIni(section, other, path) == otherBefore);
    return 0;
}
