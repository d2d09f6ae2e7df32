#pragma once
#ifdef _WIN32
#include <filesystem>
#include <string>

namespace vz {

// A security descriptor built from its text form (SDDL), released with it.
class SecurityDescriptor {
public:
    explicit SecurityDescriptor(const std::wstring& sddl);
    ~SecurityDescriptor();
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

    // Null when the text was not a descriptor.
    void* get() const { return descriptor_; }

private:
    void* descriptor_ = nullptr;
};

// The SID of this process's user (its token's), in text form; empty when it cannot be read.
std::wstring currentUserSid();

// What a file this process creates for itself gets: full control for its user only, nothing
// inherited from the folder.
std::wstring ownerOnlyDescriptor();

// Gives `file` the access list of `model` as it stands, its inheritance from the folder
// included; nothing where the file system keeps no access lists.
void copyAccessList(const std::filesystem::path& model, const std::filesystem::path& file);

}  // namespace vz
#endif
