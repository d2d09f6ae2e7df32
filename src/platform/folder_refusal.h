#pragma once
#include <string>
#include <vector>

namespace vz {

// What Windows tells of an existing folder, as far as deciding whether to use it needs.
struct FolderFacts {
    struct Grant {
        std::string sid;      // who (text form, "S-1-5-11")
        bool write = false;   // whether the entry lets them change what the folder holds or who reaches it
    };
    bool reparsePoint = false;   // a junction or link in the folder's place
    bool folder = true;
    std::string owner;           // SID of the owner; empty when it has none
    bool hasList = true;         // false: no access list at all, everybody may do anything
    std::vector<Grant> grants;   // the entries that allow, in order
};

// Why the folder is not to be used, empty when it may be: a reparse point, not a folder, an
// owner other than Administrators, SYSTEM or `user` (this process's SID), or somebody else who
// may write. CREATOR OWNER stands for whoever creates something inside, so it counts as nobody.
std::string folderRefusal(const FolderFacts& facts, const std::string& user);

}  // namespace vz
