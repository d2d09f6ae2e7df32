// The file routines of KwLib: deleting files and folder contents, unpacking zip archives.
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "support/file_utils.h"
#include "support/kw_lib.h"
#include "support/log.h"

namespace vz {
namespace fs = std::filesystem;

namespace {

// A folder that will not go although its content could be deleted (held open by another
// process) is tried this many times, with a pause between, before giving up.
constexpr int folderRemovalAttempts = 5;
constexpr auto folderRemovalPause = std::chrono::milliseconds(100);

bool gone(const fs::path& path) {
    std::error_code ec;
    return !fs::exists(fs::symlink_status(path, ec));
}

bool tryRemove(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return gone(path);
}

// The library's code of a failure, never 0 for something that did fail.
int codeOf(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    return code != 0 ? code : ZIP_ER_INTERNAL;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcards as the system's masks know them: "*" any run, "?" one character, no case.
bool wildcardMatch(const char* mask, const char* name) {
    if (*mask == '\0') return *name == '\0';
    if (*mask == '*') {
        for (const char* n = name;; ++n) {
            if (wildcardMatch(mask + 1, n)) return true;
            if (*n == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    if (*mask != '?' && lowerAscii(*mask) != lowerAscii(*name)) return false;
    return wildcardMatch(mask + 1, name + 1);
}

bool matchesAny(const std::string& name, const std::vector<std::string>& masks) {
    const std::string fileName = name.substr(name.find_last_of('/') + 1);
    for (const auto& mask : masks) {
        if (mask == "*.*" || mask == "*") return true;
        if (wildcardMatch(mask.c_str(), fileName.c_str()) || wildcardMatch(mask.c_str(), name.c_str())) return true;
    }
    return false;
}

// Where an entry goes under the target folder; nothing for a name that would leave it
// (absolute, with a drive, or climbing out with "..").
std::optional<fs::path> placeUnder(const fs::path& folder, const std::string& name) {
    const fs::path relative = pathFromUtf8(name);
    if (relative.empty() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    return folder / relative;
}

// Writes one entry to `target`; 0 or the archive library's error code.
int extractEntry(zip_t* archive, zip_uint64_t index, const fs::path& target) {
    std::error_code ec;
    if (fs::is_symlink(target, ec)) fs::remove(target, ec);  // never write through a link
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
        out.open(target, std::ios::binary | std::ios::trunc);
        if (!out) return ZIP_ER_OPEN;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return codeOf(zip_get_error(archive));
    std::vector<char> block(1 << 16);
    int result = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, block.data(), block.size());
        if (got < 0) {
            result = codeOf(zip_file_get_error(file));
            break;
        }
        if (got == 0) break;
        if (!out.write(block.data(), got)) {
            result = ZIP_ER_WRITE;
            break;
        }
    }
    zip_fclose(file);
    out.close();
    if (result == 0 && !out) result = ZIP_ER_WRITE;
    return result;
}

void keepStoredTime(const fs::path& target, const zip_stat_t& stat) {
    if (!(stat.valid & ZIP_STAT_MTIME)) return;
    std::error_code ec;
    const auto system = std::chrono::system_clock::from_time_t(stat.mtime);
    fs::last_write_time(target, fs::file_time_type::clock::from_sys(system), ec);
}

}  // namespace

bool KwLib::_DeleteFile(const std::string& file) {
    Trace trace(log_, "funkce KW_Lib._DeleteFile", {}, TraceWriter::Library);
    const fs::path path = pathFromUtf8(file);
    std::error_code ec;
    // The stand-in for leaving only the archive attribute: the owner may write again.
    if (!fs::is_symlink(path, ec)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    return fs::remove(path, ec);
}

bool KwLib::_DeleteTree(const std::string& folder) {
    Trace trace(log_, "funkce KW_Lib._DeleteTree", {}, TraceWriter::Library);
    if (folder.empty()) return true;
    const fs::path root = pathFromUtf8(folder);
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) return gone(root);
    for (const auto& entry : entries) {
        try {
            // A link is removed as itself; what it points to stays.
            if (fs::symlink_status(entry).type() == fs::file_type::directory) {
                if (!removeFolder(utf8Of(entry))) return false;
            } else if (!_DeleteFile(utf8Of(entry))) {
                return false;
            }
        } catch (const std::exception&) {
            if (!_DeleteTree(utf8Of(entry))) return false;
        }
    }
    return true;
}

bool KwLib::removeFolder(const std::string& folder) {
    const fs::path path = pathFromUtf8(folder);
    if (tryRemove(path)) return true;
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (int attempt = 1; attempt <= folderRemovalAttempts; ++attempt) {
        if (!_DeleteTree(folder)) return false;
        if (tryRemove(path)) return true;
        if (attempt < folderRemovalAttempts) std::this_thread::sleep_for(folderRemovalPause);
    }
    return false;
}

int KwLib::_unZip(const std::string& archive, const std::string& folder, const std::string& mask) {
    Trace trace(log_, "funkce kw_lib._unZip", " FileName: " + archive, TraceWriter::Library);
    return _unZip(archive, folder, std::vector<std::string>{mask});
}

int KwLib::_unZip(const std::string& archive, const std::string& folder, const std::vector<std::string>& masks) {
    Trace trace(log_, "funkce kw_lib._unZip", {}, TraceWriter::Library);
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip) return -(error != 0 ? error : ZIP_ER_OPEN);
    const fs::path target = pathFromUtf8(folder);
    int extracted = 0;
    int failure = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && failure == 0; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
            failure = codeOf(zip_get_error(zip));
            break;
        }
        std::string name = stat.name ? stat.name : "";
        for (char& c : name)
            if (c == '\\') c = '/';
        const bool isFolder = !name.empty() && name.back() == '/';
        if (!matchesAny(name, masks)) continue;
        const auto place = placeUnder(target, name);
        if (!place) continue;
        std::error_code ec;
        if (isFolder) {
            fs::create_directories(*place, ec);
            continue;
        }
        fs::create_directories(place->parent_path(), ec);
        failure = extractEntry(zip, static_cast<zip_uint64_t>(i), *place);
        if (failure == 0) {
            keepStoredTime(*place, stat);
            ++extracted;
        }
    }
    zip_discard(zip);
    return failure != 0 ? -failure : extracted;
}

}  // namespace vz
