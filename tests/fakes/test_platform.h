#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vz::test {

// Sets an environment variable for the life of the object and puts the old value back after.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Sets or (nullopt) removes an environment variable, on POSIX and on Windows alike.
void setEnvironment(const std::string& name, const std::optional<std::string>& value);

// A link `link` to the folder `target`; false where the platform's library cannot create one
// (Windows without the right to, or its emulation): the caller skips what needs it.
bool makeDirectoryLink(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace vz::test
