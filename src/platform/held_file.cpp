#include "platform/held_file.h"

#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/system_error_text.h"
#include "platform/windows_security.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#endif

namespace vz {

#ifdef _WIN32

HeldFile::HeldFile(const std::filesystem::path& file) {
    // Shared for reading only: no other handle may write it or take its name away meanwhile.
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = systemErrorText(static_cast<int>(GetLastError()));
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        error_ = "není to obyčejný soubor";
        CloseHandle(h);
        return;
    }
    handle_ = h;
    held_ = true;
}

HeldFile::~HeldFile() {
    if (held_) CloseHandle(static_cast<HANDLE>(handle_));
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), held_(std::exchange(other.held_, false)),
      error_(std::move(other.error_)) {}

#else

HeldFile::HeldFile(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = fd_ < 0 ? std::generic_category().message(errno) : "není to obyčejný soubor";
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return;
    }
    held_ = true;
}

HeldFile::~HeldFile() {
    if (held_) ::close(fd_);
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_(std::exchange(other.held_, false)), error_(std::move(other.error_)) {}

#endif

}  // namespace vz
