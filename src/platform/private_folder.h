#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vz {

#ifndef _WIN32
// The work folder when the configuration names none: "vurazavur" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), else a per-user name under the temporary folder.
std::filesystem::path defaultWorkFolder();
#endif

// Makes `folder` (with missing parents) a folder nobody else controls. Answers why the folder
// cannot be used (empty when it can): a link, another owner or somebody else's right to write
// could let somebody else read or swap what the program unpacks and starts there.
// POSIX: created with mode 0700, an existing one of this user narrowed to 0700.
// Windows: its access list is set explicitly, inheriting nothing from above: full control for
// Administrators, SYSTEM and this process's user, read for the accounts `readers` (SIDs in their
// text form, "S-1-5-80-..."), nothing for anybody else. An existing folder is used only when it
// is no reparse point (junction, link), its owner is Administrators, SYSTEM or this user, and
// nobody else may write into it; it then gets the same access list.
std::string preparePrivateFolder(const std::filesystem::path& folder, const std::vector<std::string>& readers = {});

#ifdef _WIN32
// The SID (text form) of the service `serviceName` ("MSSQLSERVER", "MSSQL$ZEMO"), as Windows
// gives every service one of its own ("NT SERVICE\<name>"): S-1-5-80- and the SHA-1 hash of the
// upper-cased name in UTF-16LE as five 32-bit numbers. Empty when it cannot be computed.
std::string serviceSid(const std::string& serviceName);
#endif

}  // namespace vz
