#pragma once
#include <filesystem>
#include <string>

namespace vz {

// A file held open so that what was checked in it is what is used: a package whose signature
// was checked keeps that content until it has been started and has ended. On Windows nobody can
// write, replace, rename or delete the file while it is held (it is shared for reading only),
// and a link or junction in its place is not followed. Elsewhere the file is only opened without
// following a link: packages that run elevated are Windows'.
class HeldFile {
public:
    // Holds `file`; when that fails, `isHeld()` is false and `error()` says why.
    explicit HeldFile(const std::filesystem::path& file);
    ~HeldFile();
    HeldFile(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    HeldFile& operator=(HeldFile&&) = delete;

    bool isHeld() const { return held_; }
    const std::string& error() const { return error_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool held_ = false;
    std::string error_;
};

}  // namespace vz
