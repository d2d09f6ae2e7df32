#include "platform/private_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace vz {
namespace fs = std::filesystem;

fs::path defaultWorkFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/') return fs::path(cache) / "vurazavur";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".cache" / "vurazavur";
    std::error_code ec;
    return fs::temp_directory_path(ec) / ("vurazavur-" + std::to_string(::getuid()));
}

std::string preparePrivateFolder(const fs::path& folder) {
    if (folder.empty()) return "není zadána";
    std::error_code ec;
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::generic_category().message(errno);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return std::generic_category().message(errno);
    if (S_ISLNK(st.st_mode)) return "je to odkaz";
    if (!S_ISDIR(st.st_mode)) return "není to složka";
    if (st.st_uid != ::geteuid()) return "patří jinému uživateli";
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return std::generic_category().message(errno);
    return {};
}

}  // namespace vz
#endif
