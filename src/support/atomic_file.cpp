#include "support/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/file_utils.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <random>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace vz {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(std::error_code error, const fs::path& file) {
    throw std::system_error(error, "Nelze zapisovat do souboru " + utf8Of(file));
}

#ifdef _WIN32

[[noreturn]] void failWithLastError(const fs::path& file) {
    fail(std::error_code(static_cast<int>(::GetLastError()), std::system_category()), file);
}

// The new content of `file`, written into a file of its own beside it; `commit` puts it in the
// file's place. Uncommitted, it is removed on every way out.
class ReplacementFile {
public:
    explicit ReplacementFile(const fs::path& file) : file_(file) {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        // A name taken by someone else (a planted file or link included) is never opened: the
        // next one is tried.
        for (int attempt = 0; attempt < 100 && handle_ == INVALID_HANDLE_VALUE; ++attempt) {
            name_ = file.wstring() + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(counter++) + L"-" + std::to_wstring(random()) + L".tmp";
            handle_ = ::CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle_ == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
        }
        if (handle_ == INVALID_HANDLE_VALUE) failWithLastError(file_);
    }
    ~ReplacementFile() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        if (!committed_) ::DeleteFileW(name_.c_str());
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void write(std::string_view content) {
        while (!content.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(handle_, content.data(), chunk, &written, nullptr)) failWithLastError(file_);
            content.remove_prefix(written);
        }
    }
    void commit() {
        if (!::FlushFileBuffers(handle_)) failWithLastError(file_);
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle)) failWithLastError(file_);
        if (!::MoveFileExW(name_.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            failWithLastError(file_);
        committed_ = true;
    }

private:
    fs::path file_;
    std::wstring name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

#else

[[noreturn]] void failWithErrno(const fs::path& file) { fail(std::error_code(errno, std::generic_category()), file); }

class ReplacementFile {
public:
    // mkstemp creates the file new (never through a link) with the owner's read and write only,
    // narrowed by the umask.
    explicit ReplacementFile(const fs::path& file) : file_(file), name_(file.string() + ".XXXXXX") {
        fd_ = ::mkstemp(name_.data());
        if (fd_ < 0) failWithErrno(file_);
    }
    ~ReplacementFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(name_.c_str());
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void write(std::string_view content) {
        while (!content.empty()) {
            const ssize_t written = ::write(fd_, content.data(), content.size());
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) failWithErrno(file_);
            if (written == 0) fail(std::make_error_code(std::errc::no_space_on_device), file_);
            content.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    void commit() {
        // An existing regular file keeps its mode; a link in its place is replaced, not followed.
        struct stat existing {};
        if (::lstat(file_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            ::fchmod(fd_, existing.st_mode & 07777) != 0)
            failWithErrno(file_);
        if (::fsync(fd_) != 0) failWithErrno(file_);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) failWithErrno(file_);
        if (::rename(name_.c_str(), file_.c_str()) != 0) failWithErrno(file_);
        committed_ = true;
        // The rename itself is made durable with the folder's entry.
        const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    fs::path file_;
    std::string name_;
    int fd_ = -1;
    bool committed_ = false;
};

#endif

}  // namespace

void replaceFileContent(const fs::path& file, std::string_view content) {
    ReplacementFile replacement(file);
    replacement.write(content);
    replacement.commit();
}

void replaceFileWithCopyOf(const fs::path& file, const fs::path& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), utf8Of(source));
    ReplacementFile replacement(file);
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        replacement.write(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) throw std::system_error(std::make_error_code(std::errc::io_error), utf8Of(source));
    replacement.commit();
}

}  // namespace vz
