#include "platform/new_private_file.h"

#include "platform/system_error_text.h"

#include <cstdio>
#include <random>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/windows_security.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#endif

namespace vz {

std::filesystem::path uniquePartialName(const std::filesystem::path& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.part", static_cast<unsigned long long>(random()));
    return std::filesystem::path(target).concat(suffix);
}

#ifdef _WIN32

NewPrivateFile::NewPrivateFile(const std::filesystem::path& path) {
    // CREATE_NEW fails on anything that has the name, a link or junction included; no other
    // process may open it while it is written. Its access list is its user's alone, whatever
    // the folder would pass on.
    const SecurityDescriptor ownerOnly(ownerOnlyDescriptor());
    if (!ownerOnly.get()) {
        error_ = "oprávnění souboru nelze sestavit";
        return;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, ownerOnly.get(), FALSE};
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        nameTaken_ = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        error_ = systemErrorText(static_cast<int>(code));
        return;
    }
    handle_ = h;
    open_ = true;
}

NewPrivateFile::~NewPrivateFile() {
    if (open_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool NewPrivateFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), data, chunk, &written, nullptr)) {
            error_ = systemErrorText(static_cast<int>(GetLastError()));
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool NewPrivateFile::close() {
    const HANDLE h = static_cast<HANDLE>(handle_);
    open_ = false;
    const bool flushed = FlushFileBuffers(h) != 0;
    if (!flushed) error_ = systemErrorText(static_cast<int>(GetLastError()));
    const bool closed = CloseHandle(h) != 0;
    if (!closed && flushed) error_ = systemErrorText(static_cast<int>(GetLastError()));
    return flushed && closed;
}

#else

NewPrivateFile::NewPrivateFile(const std::filesystem::path& path) {
    // O_EXCL with O_CREAT never follows a link at the name; the process's umask may make the
    // mode stricter still.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        nameTaken_ = errno == EEXIST;
        error_ = std::generic_category().message(errno);
        return;
    }
    open_ = true;
}

NewPrivateFile::~NewPrivateFile() {
    if (open_) ::close(fd_);
}

bool NewPrivateFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error_ = std::generic_category().message(errno);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool NewPrivateFile::close() {
    open_ = false;
    const bool synced = ::fsync(fd_) == 0;
    if (!synced) error_ = std::generic_category().message(errno);
    const bool closed = ::close(fd_) == 0;
    if (!closed && synced) error_ = std::generic_category().message(errno);
    return synced && closed;
}

#endif

}  // namespace vz
