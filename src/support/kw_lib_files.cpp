// The file routines of KwLib: deleting files and folder contents, unpacking zip archives.
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "platform/file_links.h"
#include "platform/system_error_text.h"
#include "support/file_utils.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/text_utils.h"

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

// Creates the folders between `folder` and the entry's file, refusing a link or a file on the
// way: a link planted there would carry the entry out of the folder. Empty when all is well,
// otherwise why not.
std::string prepareWay(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    fs::path way = folder;
    const fs::path relative = file.lexically_relative(folder);
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        if (std::next(part) == relative.end()) break;  // the file itself
        way /= *part;
        const fs::file_status status = fs::symlink_status(way, ec);
        if (fs::is_symlink(status)) return utf8Of(way) + " je odkaz";
        if (!fs::exists(status) && !fs::create_directory(way, ec) && ec) return utf8Of(way) + ": " + errorText(ec);
        if (fs::exists(status) && !fs::is_directory(status)) return utf8Of(way) + " není složka";
    }
    return {};
}

// Writes one entry to `target`; 0 or the archive library's error code. A file that could not be
// written whole (a bad checksum, more data than declared, a full disk) is deleted again.
int extractEntry(zip_t* archive, zip_uint64_t index, const fs::path& target, zip_uint64_t declaredSize) {
    std::error_code ec;
    if (fs::is_symlink(target, ec)) fs::remove(target, ec);  // never write through a link
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
        out.open(target, std::ios::binary | std::ios::trunc);
        if (!out) return ZIP_ER_OPEN;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        out.close();
        fs::remove(target, ec);
        return codeOf(zip_get_error(archive));
    }
    std::vector<char> block(1 << 16);
    zip_uint64_t written = 0;
    int result = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, block.data(), block.size());
        if (got < 0) {
            result = codeOf(zip_file_get_error(file));
            break;
        }
        if (got == 0) break;
        written += static_cast<zip_uint64_t>(got);
        // The free space was checked against the declared sizes; an entry that grows past its
        // own is not what the archive claims to be.
        if (written > declaredSize) {
            result = ZIP_ER_INCONS;
            break;
        }
        if (!out.write(block.data(), got)) {
            result = ZIP_ER_WRITE;
            break;
        }
    }
    zip_fclose(file);
    out.close();
    if (result == 0 && !out) result = ZIP_ER_WRITE;
    if (result != 0) fs::remove(target, ec);
    return result;
}

std::string errorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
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
    // A link or junction in the folder's place is not this folder: what it points to is
    // never emptied.
    if (isLinkOrJunction(root)) return false;
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) return gone(root);
    for (const auto& entry : entries) {
        try {
            // A link or junction is removed as itself; what it points to stays.
            if (isLinkOrJunction(entry)) {
                if (!fs::remove(entry, ec)) return false;
            } else if (fs::symlink_status(entry).type() == fs::file_type::directory) {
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
    if (folder.empty()) {
        log_.rawLine("Archiv " + archive + " nelze rozbalit: není zadána cílová složka");
        return -ZIP_ER_INVAL;
    }
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip) return -(error != 0 ? error : ZIP_ER_OPEN);
    const fs::path target = pathFromUtf8(folder);

    struct Entry {
        zip_uint64_t index;
        fs::path place;
        bool isFolder;
        zip_stat_t stat;
    };
    std::vector<Entry> entries;
    zip_uint64_t unpackedSize = 0;
    int failure = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && failure == 0; ++i) {
        Entry entry{static_cast<zip_uint64_t>(i), {}, false, {}};
        zip_stat_init(&entry.stat);
        if (zip_stat_index(zip, entry.index, 0, &entry.stat) != 0) {
            failure = codeOf(zip_get_error(zip));
            break;
        }
        std::string name = entry.stat.name ? entry.stat.name : "";
        for (char& c : name)
            if (c == '\\') c = '/';
        entry.isFolder = !name.empty() && name.back() == '/';
        if (!matchesAny(name, masks)) continue;
        const auto place = placeUnder(target, name);
        if (!place) {
            log_.rawLine("Archiv " + archive + ": položka " + name + " míří mimo složku " + folder);
            failure = ZIP_ER_INVAL;
            break;
        }
        entry.place = *place;
        if (!entry.isFolder) unpackedSize += entry.stat.valid & ZIP_STAT_SIZE ? entry.stat.size : 0;
        entries.push_back(std::move(entry));
    }

    std::error_code ec;
    fs::create_directories(target, ec);
    const auto space = fs::space(target, ec);
    if (failure == 0 && !ec && unpackedSize > space.available) {
        log_.rawLine("Archiv " + archive + " nelze rozbalit: potřebuje " + std::to_string(unpackedSize) +
                       " bajtů, volných je " + std::to_string(space.available));
        failure = ZIP_ER_WRITE;
    }

    int extracted = 0;
    for (const Entry& entry : entries) {
        if (failure != 0) break;
        const fs::path way = entry.isFolder ? entry.place / "." : entry.place;
        if (const std::string refused = prepareWay(target, way); !refused.empty()) {
            log_.rawLine("Archiv " + archive + ": položka " + entry.stat.name + " nerozbalena, " + refused);
            failure = ZIP_ER_INVAL;
            break;
        }
        if (entry.isFolder) continue;
        failure = extractEntry(zip, entry.index, entry.place,
                               entry.stat.valid & ZIP_STAT_SIZE ? entry.stat.size : ZIP_UINT64_MAX);
        if (failure != 0) {
            log_.rawLine("Archiv " + archive + ": položka " + entry.stat.name + " nerozbalena, " +
                           errorText(failure));
            break;
        }
        keepStoredTime(entry.place, entry.stat);
        ++extracted;
    }
    zip_discard(zip);
    return failure != 0 ? -failure : extracted;
}

}  // namespace vz
