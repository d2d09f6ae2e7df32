/*
 * Makes a folder that only this user can control (on Windows also Administrators, SYSTEM and the
 * given readers), and answers with a short text why a folder cannot be used. The POSIX half
 * creates it with mkdir at mode 0700, then uses lstat to refuse a link, a non-folder or another
 * user's folder, and narrows the mode. The Windows half builds the wanted access list from SDDL
 * and creates the folder with it. It then opens the folder itself without following reparse
 * points, reads its facts through that handle, lets folderRefusal judge them, and writes the list
 * onto the same handle. serviceSid computes a service's own SID for use as a reader.
 */
#include "platform/private_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace vz {
namespace fs = std::filesystem;

// Each candidate must be an absolute path; a relative or empty XDG_CACHE_HOME or HOME is skipped.
// The last resort adds the numeric user id, e.g. vurazavur-1000, so users sharing the temporary
// folder get different folders.
fs::path defaultWorkFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/') return fs::path(cache) / "vurazavur";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".cache" / "vurazavur";
    std::error_code ec;
    return fs::temp_directory_path(ec) / ("vurazavur-" + std::to_string(::getuid()));
}

// `readers` are for Windows' access list: here the folder's user is the only one anyway.
std::string preparePrivateFolder(const fs::path& folder, const std::vector<std::string>&) {
    if (folder.empty()) return "není zadána";
    std::error_code ec;
    // Parents get the default mode and their errors are ignored; only the last folder must be
    // private, and mkdir below reports a parent that could not be made.
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    // mkdir applies 0700 (less the umask) as it creates the folder, so a new folder is not open to
    // others even for a moment; EEXIST lets an existing one go on to the checks.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::generic_category().message(errno);
    struct stat st {};
    // lstat, not stat: a symbolic link in the folder's place is judged as the link itself and
    // refused instead of followed.
    if (::lstat(folder.c_str(), &st) != 0) return std::generic_category().message(errno);
    if (S_ISLNK(st.st_mode)) return "je to odkaz";
    if (!S_ISDIR(st.st_mode)) return "není to složka";
    // Compared with the effective user, who is the owner of a folder this process creates.
    if (st.st_uid != ::geteuid()) return "patří jinému uživateli";
    // Only the permission bits are compared, e.g. 0755 is narrowed to 0700; bits above 0777 are
    // not part of the test.
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return std::generic_category().message(errno);
    // An empty text means the folder is ready.
    return {};
}

}  // namespace vz

#else  // _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>

#include <cwctype>
#include <system_error>

#include "platform/folder_refusal.h"
#include "platform/system_error_text.h"
#include "platform/windows_security.h"

namespace vz {
namespace fs = std::filesystem;

namespace {

// Rights that change what the folder holds or who may reach it.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                     FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                     GENERIC_ALL | MAXIMUM_ALLOWED;

// Owns the folder's handle, opened to read and change its access list; copying is deleted so that
// the handle is closed exactly once.
class FolderHandle {
public:
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
    explicit FolderHandle(const fs::path& folder)
        // The folder itself, never where a junction or link in its place leads.
        : handle_(CreateFileW(folder.c_str(), READ_CONTROL | WRITE_DAC,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)) {}
    // A failed open leaves INVALID_HANDLE_VALUE, which open() reports and the destructor does not
    // close.
    ~FolderHandle() {
        if (open()) CloseHandle(handle_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Two passes: the first measures the UTF-16 length, the second fills exactly that many characters.
std::wstring widened(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The text form of a SID, e.g. S-1-5-18, narrowed one wchar_t per char; empty for a null SID or a
// failed conversion.
std::string sidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return {};
    std::string out;
    for (const wchar_t* c = text; *c; ++c) out += static_cast<char>(*c);   // SIDs are ASCII
    LocalFree(text);
    return out;
}

// The folder's facts from its open handle: what it is, its owner, who its list lets in.
std::string readFacts(HANDLE handle, FolderFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return systemErrorText(static_cast<int>(GetLastError()));
    facts.reparsePoint = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Owner and list are read through the same handle, so they belong to the very object whose
    // attributes were just read; owner and dacl point into descriptor, which is freed only after
    // the loop.
    const DWORD read = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, nullptr, &dacl, nullptr, &descriptor);
    if (read != ERROR_SUCCESS) return systemErrorText(static_cast<int>(read));
    facts.owner = sidText(owner);
    // A null DACL, which Windows takes as full access for everybody, is told apart here from an
    // empty list, which grants nothing.
    facts.hasList = dacl != nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        // Only allow entries are collected, deny and other kinds skipped; each records its SID and
        // whether its mask holds any of kWriteRights.
        if (!GetAce(dacl, i, &entry) || static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        facts.grants.push_back({sidText(const_cast<DWORD*>(&allowed->SidStart)), (allowed->Mask & kWriteRights) != 0});
    }
    LocalFree(descriptor);
    return {};
}

std::string narrowSid(const std::wstring& sid) { return std::string(sid.begin(), sid.end()); }   // ASCII

// E.g. user S-1-5-21-1-2-3-1001 and reader S-1-5-80-1-2-3-4-5 add
// (A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;FR;;;S-1-5-80-1-2-3-4-5) to the base list; an empty
// user SID adds no user entry.
std::wstring privateFolderDescriptor(const std::wstring& user, const std::vector<std::string>& readers) {
    // P: protected, nothing inherited from above; OICI: passed on to files and folders inside.
    std::wstring sddl = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    if (!user.empty()) sddl += L"(A;OICI;FA;;;" + user + L")";
    for (const std::string& reader : readers) sddl += L"(A;OICI;FR;;;" + widened(reader) + L")";
    return sddl;
}

}  // namespace

std::string preparePrivateFolder(const fs::path& given, const std::vector<std::string>& readers) {
    if (given.empty()) return "není zadána";
    const fs::path folder = given.has_filename() ? given : given.parent_path();   // "C:\\A\\B\\" is B
    const std::wstring user = currentUserSid();
    // Built before anything is created: when the SDDL cannot become a descriptor, nothing on disk
    // is touched.
    const SecurityDescriptor wanted(privateFolderDescriptor(user, readers));
    if (!wanted.get()) return "oprávnění složky nelze sestavit";
    std::error_code ec;
    // Missing parents are created, but not when the parent is the root; their errors are left for
    // CreateDirectoryW to report.
    if (folder.has_parent_path() && folder.parent_path() != folder.root_path())
        fs::create_directories(folder.parent_path(), ec);
    // A new folder gets the wanted list as it is created, so it is not open to others even for a
    // moment.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, wanted.get(), FALSE};
    // ERROR_ALREADY_EXISTS falls through: an existing folder is accepted only after the checks
    // below.
    if (!CreateDirectoryW(folder.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
        return systemErrorText(static_cast<int>(GetLastError()));

    // A just-created folder is checked too, since another folder or a junction could take its name
    // between the two calls.
    const FolderHandle handle(folder);
    if (!handle.open()) return systemErrorText(static_cast<int>(GetLastError()));
    FolderFacts facts;
    if (const std::string unread = readFacts(handle.get(), facts); !unread.empty()) return unread;
    // A reason from folderRefusal stops here, before the access list is changed.
    if (const std::string refused = folderRefusal(facts, narrowSid(user)); !refused.empty()) return refused;

    // On the handle checked, not by name: what was checked is what gets the list.
    PACL wantedList = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    // wantedList points into wanted's memory, which lives until the function returns.
    GetSecurityDescriptorDacl(wanted.get(), &present, &wantedList, &defaulted);
    // PROTECTED_DACL_SECURITY_INFORMATION cuts inheritance from the parent, so the folder ends up
    // with exactly the wanted list; owner and group stay as they are.
    const DWORD set = SetSecurityInfo(handle.get(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      wantedList, nullptr);
    return set == ERROR_SUCCESS ? std::string() : systemErrorText(static_cast<int>(set));
}

std::string serviceSid(const std::string& serviceName) {
    std::wstring name = widened(serviceName);
    // Upper-cased before hashing, so "mssqlserver" and "MSSQLSERVER" give the same SID.
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0) != 0) return {};
    // SHA-1 gives 20 bytes, read below as five 32-bit parts.
    unsigned char digest[20] = {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool hashed = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    if (hashed) {
        // UTF-16LE, as Windows keeps the name.
        hashed = BCryptHashData(hash, reinterpret_cast<PUCHAR>(name.data()), static_cast<ULONG>(name.size() * 2), 0) == 0 &&
                 BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
        BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    // An empty string tells the caller that the hash could not be computed.
    if (!hashed) return {};
    std::string sid = "S-1-5-80";
    for (int i = 0; i < 5; ++i) {
        // Four digest bytes, read little-endian: bytes 01 02 03 04 give 0x04030201, written as
        // 67305985.
        const unsigned long part = static_cast<unsigned long>(digest[4 * i]) | static_cast<unsigned long>(digest[4 * i + 1]) << 8 |
                                   static_cast<unsigned long>(digest[4 * i + 2]) << 16 |
                                   static_cast<unsigned long>(digest[4 * i + 3]) << 24;
        sid += "-" + std::to_string(part);
    }
    return sid;
}

}  // namespace vz
#endif
