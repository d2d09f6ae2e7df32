#include "support/atomic_file.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace vz {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int error, const fs::path& file) {
    throw std::system_error(error, std::generic_category(), "Nelze zapisovat do souboru " + file.string());
}

}  // namespace

#ifdef _WIN32

void replaceFileContent(const fs::path& file, std::string_view content, fs::perms) {
    const fs::path temporary = file.wstring() + L".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            fail(EIO, file);
        }
    }
    if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::error_code ec;
        fs::remove(temporary, ec);
        fail(EIO, file);
    }
}

#else

namespace {

// Removes the temporary file unless the rename has taken it.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& file) : name_(file.string() + ".XXXXXX") {
        fd_ = ::mkstemp(name_.data());
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const char* name() const { return name_.c_str(); }
    void closeOrThrow(const fs::path& file) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno, file);
    }
    void renamed() { renamed_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    bool renamed_ = false;
};

void writeAll(int fd, std::string_view content, const fs::path& file) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(written < 0 ? errno : ENOSPC, file);
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void replaceFileContent(const fs::path& file, std::string_view content, fs::perms newFilePermissions) {
    TemporaryFile temporary(file);
    if (temporary.fd() < 0) fail(errno, file);
    struct stat existing {};
    const mode_t mode = ::stat(file.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                             : static_cast<mode_t>(newFilePermissions) & 0777;
    if (::fchmod(temporary.fd(), mode) != 0) fail(errno, file);
    writeAll(temporary.fd(), content, file);
    if (::fsync(temporary.fd()) != 0) fail(errno, file);
    temporary.closeOrThrow(file);
    if (::rename(temporary.name(), file.c_str()) != 0) fail(errno, file);
    temporary.renamed();
    // The rename itself is made durable with the folder's entry.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

#endif

}  // namespace vz
