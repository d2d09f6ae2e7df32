#pragma once
#include <filesystem>
#include <string>

namespace vz::test {

// A fresh folder under the system's temporary directory, removed with its content at the end.
// Its name ends with `nameEnd` (UTF-8) when one is given. Names inside it are UTF-8 as well.
class TempDir {
public:
    explicit TempDir(const std::string& nameEnd = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const;

    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    // A log file, decoded from the system's code page the way the program writes it.
    std::string readLog(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Start-up makes the program's folder (a temporary one in the tests) the current folder; the next
// test must not find itself in a folder that no longer exists. Declared after the folder it
// guards, so that it is left before the folder goes: Windows does not remove a current folder.
class KeepCurrentFolder {
public:
    KeepCurrentFolder() : folder_(std::filesystem::current_path()) {}
    ~KeepCurrentFolder() {
        std::error_code ignored;
        std::filesystem::current_path(folder_, ignored);
    }
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

private:
    std::filesystem::path folder_;
};

// Whole-file helpers for paths that are not names inside one TempDir; the writer makes the folders.
void writeFile(const std::filesystem::path& file, const std::string& content);
std::string readFile(const std::filesystem::path& file);

}  // namespace vz::test
