#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/temp_dir.h"
#include "platform/held_file.h"
#include "platform/new_private_file.h"
#include "platform/private_folder.h"
#include "platform/windows_security.h"
#include "support/atomic_file.h"

// Windows keeps a security descriptor with every file; Wine keeps them too (without enforcing
// them), so what the program writes is read back here as Windows would show it.
namespace vz {
namespace {

namespace fs = std::filesystem;

struct AccessEntry {
    std::string sid;
    ACCESS_MASK mask;
    BYTE flags;
    bool operator==(const AccessEntry& o) const { return sid == o.sid && mask == o.mask && flags == o.flags; }
};

std::ostream& operator<<(std::ostream& out, const AccessEntry& e) {
    return out << e.sid << " 0x" << std::hex << e.mask << " flags 0x" << static_cast<int>(e.flags) << std::dec;
}

std::string sidString(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return "?";
    std::string out;
    for (const wchar_t* c = text; *c; ++c) out += static_cast<char>(*c);
    LocalFree(text);
    return out;
}

// What GetSecurityInfo answers for the file: its owner, whether its list is protected from
// inheritance, and the allowing entries of the list in order.
struct ReadBack {
    std::string owner;
    bool isProtected = false;
    std::vector<AccessEntry> entries;
};

ReadBack readBack(const fs::path& path) {
    ReadBack out;
    const HANDLE h = CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open " << path.string();
        return out;
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    EXPECT_EQ(GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                              &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(h);
    if (!sd) return out;
    out.owner = owner ? sidString(owner) : "";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    out.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        GetAce(dacl, i, &ace);
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        out.entries.push_back({sidString(const_cast<DWORD*>(&allowed->SidStart)), allowed->Mask, allowed->Header.AceFlags});
    }
    LocalFree(sd);
    return out;
}

std::string userSid() {
    const std::wstring wide = currentUserSid();
    return std::string(wide.begin(), wide.end());
}

void setSecurity(const fs::path& path, SECURITY_INFORMATION what, const wchar_t* sddl) {
    const SecurityDescriptor sd(sddl);
    ASSERT_NE(sd.get(), nullptr) << "bad SDDL";
    ASSERT_TRUE(SetFileSecurityW(path.c_str(), what, sd.get())) << GetLastError();
}

const char kAdministrators[] = "S-1-5-32-544";
const char kSystem[] = "S-1-5-18";
const char kDefaultInstanceService[] = "S-1-5-80-3880718306-3832830129-1677859214-2598158968-1052248003";
constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

TEST(PrivateFolderWindows, TheServiceSidIsTheHashOfItsUpperCasedName) {
    EXPECT_EQ(serviceSid("MSSQLSERVER"), kDefaultInstanceService);
    EXPECT_EQ(serviceSid("TrustedInstaller"), "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
    EXPECT_EQ(serviceSid("mssql$zemo"), serviceSid("MSSQL$ZEMO"));
}

// Whether this system keeps an access list as it was written. Windows does; Wine keeps only what
// maps to the file's mode bits and answers a list made up from them.
bool keepsAccessLists(const test::TempDir& dir) {
    const fs::path probe = dir / "probe";
    fs::create_directory(probe);
    setSecurity(probe, DACL_SECURITY_INFORMATION, L"D:P(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
    const ReadBack back = readBack(probe);
    return back.isProtected && back.entries == std::vector<AccessEntry>{{kAdministrators, FILE_ALL_ACCESS, kInherited},
                                                                        {"S-1-5-32-545", 0x1200a9, kInherited}};
}

constexpr char kNoAccessLists[] = "this system does not keep access lists as written (Wine maps them to file modes)";

// A new folder, and an existing one of this user that others could only read: both get the
// explicit list, protected from what the folder above would pass on. One that others may write
// into is refused and left as it was.
TEST(PrivateFolderWindows, TheListWrittenIsTheOneReadBack) {
    test::TempDir dir;
    const fs::path created = dir / "VELTAR" / "TEMP";
    ASSERT_EQ(preparePrivateFolder(created, {kDefaultInstanceService}), "");
    ASSERT_TRUE(fs::is_directory(created));
    // A file planted in the folder's place is seen for what it is.
    dir.write("planted", "x");
    EXPECT_EQ(preparePrivateFolder(dir / "planted"), "není to složka");
    if (!keepsAccessLists(dir)) GTEST_SKIP() << kNoAccessLists;

    const std::vector<AccessEntry> expected = {{kAdministrators, FILE_ALL_ACCESS, kInherited},
                                               {kSystem, FILE_ALL_ACCESS, kInherited},
                                               {userSid(), FILE_ALL_ACCESS, kInherited},
                                               {kDefaultInstanceService, FILE_GENERIC_READ, kInherited}};
    const ReadBack fresh = readBack(created);
    EXPECT_TRUE(fresh.isProtected);
    EXPECT_EQ(fresh.entries, expected);

    const fs::path existing = dir / "existing";
    fs::create_directory(existing);
    setSecurity(existing, DACL_SECURITY_INFORMATION, L"D:(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
    ASSERT_EQ(preparePrivateFolder(existing / "", {kDefaultInstanceService}), "");
    const ReadBack taken = readBack(existing);
    EXPECT_TRUE(taken.isProtected);
    EXPECT_EQ(taken.entries, expected);

    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    setSecurity(shared, DACL_SECURITY_INFORMATION, L"D:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;AU)");
    const ReadBack before = readBack(shared);
    EXPECT_EQ(preparePrivateFolder(shared), "zapisovat do ní smí i jiný uživatel (S-1-5-11)");
    EXPECT_EQ(readBack(shared).entries, before.entries);
}

// A junction planted where the folder goes (a mount point to a folder somebody else chose).
TEST(PrivateFolderWindows, AJunctionInTheFoldersPlaceIsRefused) {
    test::TempDir dir;
    const fs::path target = dir / "chosen";
    const fs::path junction = dir / "TEMP";
    fs::create_directory(target);
    fs::create_directory(junction);
    const HANDLE h = CreateFileW(junction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    // The mount point's reparse data as the file system keeps it (the kernel's
    // REPARSE_DATA_BUFFER, which the user-mode headers do not declare): the substitute name and
    // the print name, each ended by a null.
    struct MountPoint {
        DWORD tag;
        WORD dataLength;
        WORD reserved;
        WORD substituteOffset, substituteLength, printOffset, printLength;
        wchar_t names[1];
    };
    const std::size_t nameBytes = substitute.size() * sizeof(wchar_t);
    std::vector<BYTE> buffer(offsetof(MountPoint, names) + 2 * (nameBytes + sizeof(wchar_t)));
    auto* reparse = reinterpret_cast<MountPoint*>(buffer.data());
    reparse->tag = IO_REPARSE_TAG_MOUNT_POINT;
    reparse->dataLength = static_cast<WORD>(buffer.size() - offsetof(MountPoint, substituteOffset));
    reparse->substituteOffset = 0;
    reparse->substituteLength = static_cast<WORD>(nameBytes);
    reparse->printOffset = static_cast<WORD>(nameBytes + sizeof(wchar_t));
    reparse->printLength = static_cast<WORD>(nameBytes);
    std::copy(substitute.begin(), substitute.end(), reparse->names);
    std::copy(substitute.begin(), substitute.end(), reparse->names + substitute.size() + 1);
    DWORD returned = 0;
    const BOOL planted = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                         nullptr, 0, &returned, nullptr);
    const DWORD plantError = GetLastError();
    CloseHandle(h);
    if (!planted) GTEST_SKIP() << "no junction can be made here (error " << plantError << ")";
    ASSERT_TRUE(GetFileAttributesW(junction.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    const ReadBack before = readBack(target);
    EXPECT_EQ(preparePrivateFolder(junction, {kDefaultInstanceService}), "je to odkaz");
    EXPECT_EQ(readBack(target).entries, before.entries) << "the folder it leads to was changed";
}

TEST(PrivateFolderWindows, NewFilesAreTheirOwnersOnlyAndAReplacedFileKeepsItsList) {
    test::TempDir dir;
    if (!keepsAccessLists(dir)) GTEST_SKIP() << kNoAccessLists;
    {
        NewPrivateFile file(dir / "partial");
        ASSERT_TRUE(file.isOpen()) << file.error();
        ASSERT_TRUE(file.close());
    }
    const std::vector<AccessEntry> ownerOnly = {{userSid(), FILE_ALL_ACCESS, 0}};
    ReadBack created = readBack(dir / "partial");
    EXPECT_TRUE(created.isProtected);
    EXPECT_EQ(created.entries, ownerOnly);

    replaceFileContent(dir / "new.ini", "[SQL]\r\n");
    created = readBack(dir / "new.ini");
    EXPECT_TRUE(created.isProtected);
    EXPECT_EQ(created.entries, ownerOnly);

    std::ofstream(dir / "shared.ini") << "old";
    setSecurity(dir / "shared.ini", DACL_SECURITY_INFORMATION,
                L"D:P(A;;FA;;;BA)(A;;FR;;;BU)");
    replaceFileContent(dir / "shared.ini", "new");
    EXPECT_EQ(dir.read("shared.ini"), "new");
    const ReadBack kept = readBack(dir / "shared.ini");
    EXPECT_TRUE(kept.isProtected);
    EXPECT_EQ(kept.entries, (std::vector<AccessEntry>{{kAdministrators, FILE_ALL_ACCESS, 0},
                                                      {"S-1-5-32-545", FILE_GENERIC_READ, 0}}));
}

// A package held from its check on: read by whoever starts it, changed by nobody meanwhile.
TEST(PrivateFolderWindows, AHeldFileCanBeReadButNotChangedReplacedOrRemoved) {
    test::TempDir dir;
    dir.write("package.msi", "checked");
    dir.write("other.msi", "planted");
    const fs::path package = dir / "package.msi";
    {
        const HeldFile held(package);
        ASSERT_TRUE(held.isHeld()) << held.error();
        EXPECT_EQ(dir.read("package.msi"), "checked");
        const HANDLE writer = CreateFileW(package.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        EXPECT_FALSE(DeleteFileW(package.c_str()));
        EXPECT_FALSE(MoveFileExW(package.c_str(), (dir / "moved.msi").c_str(), 0));
        EXPECT_FALSE(MoveFileExW((dir / "other.msi").c_str(), package.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(dir.read("package.msi"), "checked");
    }
    EXPECT_TRUE(DeleteFileW(package.c_str()));
    EXPECT_FALSE(HeldFile(package).isHeld());
}

}  // namespace
}  // namespace vz
