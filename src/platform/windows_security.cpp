/*
 * Wraps Win32 security calls behind standard strings and paths. SecurityDescriptor owns a
 * descriptor parsed from SDDL text and frees it with LocalFree. ownerOnlyDescriptor builds such
 * text from the user SID that currentUserSid reads from the process token. copyAccessList reads
 * one file's DACL and writes it onto another. All of it compiles only under _WIN32.
 */
#include "platform/windows_security.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace vz {

SecurityDescriptor::SecurityDescriptor(const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On failure descriptor_ stays null, which get() then reports.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        descriptor_ = descriptor;
}

SecurityDescriptor::~SecurityDescriptor() {
    if (descriptor_) LocalFree(descriptor_);
}

std::wstring currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // This first call has no buffer and only learns the needed size. If it reports nothing, size
    // stays 0 and the check below skips the read.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::wstring text;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* sid = nullptr;
        // The SID points into buffer, so it is converted while buffer is still alive.
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    // Reached on every path once the token opened; the early return above has no handle to close.
    CloseHandle(token);
    return text;
}

std::wstring ownerOnlyDescriptor() {
    // P: protected, nothing inherited; FA: full control.
    const std::wstring user = currentUserSid();
    // For SID S-1-5-21-1-2-3-1001 this gives D:P(A;;FA;;;S-1-5-21-1-2-3-1001). An unreadable SID
    // gives empty text, not a list with no entries.
    return user.empty() ? std::wstring() : L"D:P(A;;FA;;;" + user + L")";
}

void copyAccessList(const std::filesystem::path& model, const std::filesystem::path& file) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // dacl points into descriptor, so descriptor is freed only after the write. If the read fails,
    // the file is left untouched.
    if (GetNamedSecurityInfoW(model.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // The result is not checked; on failure control stays 0 and the list is treated as
    // unprotected.
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // A list that inherits keeps inheriting from the folder; a protected one stays protected.
    // Only its own entries are written: the inherited ones come again from the folder.
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                                      ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
    // The result is ignored, so a failed write leaves the file's list as it was.
    SetNamedSecurityInfoW(const_cast<wchar_t*>(file.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
}

}  // namespace vz
#endif
