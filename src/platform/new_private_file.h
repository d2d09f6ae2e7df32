#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace vz {

// A file this process creates for writing and nobody else prepared: created new (never an
// existing file, never through a link planted under its name) and readable by its owner only.
class NewPrivateFile {
public:
    // Creates `path`; when that fails, `isOpen()` is false and `error()` says why.
    explicit NewPrivateFile(const std::filesystem::path& path);
    ~NewPrivateFile();
    NewPrivateFile(const NewPrivateFile&) = delete;
    NewPrivateFile& operator=(const NewPrivateFile&) = delete;

    bool isOpen() const { return open_; }
    // Whether the creation failed only because something already has the name.
    bool nameTaken() const { return nameTaken_; }
    // Writes all of `data`; false (with `error()`) when it could not.
    bool write(const char* data, std::size_t size);
    // Writes the file through to the disk and closes it; false (with `error()`) when that failed.
    bool close();
    const std::string& error() const { return error_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool open_ = false;
    bool nameTaken_ = false;
    std::string error_;
};

// A name beside `target` that no other run picks: the target's name, a random part and ".part".
std::filesystem::path uniquePartialName(const std::filesystem::path& target);

}  // namespace vz
