/*
 * Converts paths to and from UTF-8 text through char8_t strings, and appends one file to another
 * in 1 MiB blocks. On failure the target is cut back to its recorded length. Errors become
 * std::system_error with the errno of the failing call, or EIO when none was set.
 */
#include "support/file_utils.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace vz {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& file) {
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), utf8Of(file));
}

}  // namespace

fs::path pathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end())).make_preferred();
}

std::string utf8Of(const fs::path& path) {
    const std::u8string u8 = fs::path(path).make_preferred().u8string();
    return std::string(u8.begin(), u8.end());
}

void _AppendFile(const fs::path& source, const fs::path& target) {
    // errno is cleared before each open so that fail() does not report a stale code.
    errno = 0;
    std::ifstream in(source, std::ios::binary);
    if (!in) fail(source);
    if (!fs::is_regular_file(target)) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), utf8Of(target));
    // Recorded before opening for append; resize_file restores exactly this length.
    const std::uintmax_t before = fs::file_size(target);
    errno = 0;
    std::ofstream out(target, std::ios::binary | std::ios::app);
    if (!out) fail(target);
    constexpr std::size_t blockSize = 1 << 20;
    std::vector<char> block(blockSize);
    bool ok = true;
    while (ok && in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        // gcount still holds the short final block when read hits the end, so it is written before
        // the loop ends.
        if (got > 0 && !out.write(block.data(), got)) ok = false;
    }
    if (ok && in.bad()) ok = false;
    out.close();
    if (!ok || !out) {
        const int code = errno != 0 ? errno : EIO;
        std::error_code ignored;
        // A failing resize is ignored so that the write's own error code is the one thrown.
        fs::resize_file(target, before, ignored);
        throw std::system_error(code, std::generic_category(), utf8Of(target));
    }
}

}  // namespace vz
