/*
 * Checks folderRefusal, which takes what Windows reports about a folder and the current user's
 * SID. It returns an empty string when the folder may be used, or otherwise a text saying why not.
 * Each case starts from a folder owned by Administrators with no grants, then changes one fact.
 */
#include <gtest/gtest.h>

#include "platform/folder_refusal.h"

// Which existing folder the program refuses to unpack and start packages in, by what Windows
// tells of it.
namespace vz {
namespace {

const char kUser[] = "S-1-5-21-1-2-3-1000";

// Grants are SID and may-write pairs. Other fields keep the FolderFacts defaults, which the
// accepted cases expect to pass.
FolderFacts adminsFolder(std::vector<FolderFacts::Grant> grants) {
    FolderFacts facts;
    facts.owner = "S-1-5-32-544";
    facts.grants = std::move(grants);
    return facts;
}

TEST(FolderRefusal, OnlyAFolderOfAdministratorsSystemOrTheUserThatNobodyElseWritesIsUsed) {
    struct Case {
        const char* what;
        FolderFacts facts;
        std::string refusal;
    };
    FolderFacts junction = adminsFolder({});
    junction.reparsePoint = true;
    FolderFacts file = adminsFolder({});
    file.folder = false;
    FolderFacts foreign = adminsFolder({});
    foreign.owner = "S-1-5-21-1-2-3-1001";
    FolderFacts ownerless = adminsFolder({});
    ownerless.owner.clear();
    FolderFacts noList = adminsFolder({});
    noList.hasList = false;
    FolderFacts users = adminsFolder({});
    users.owner = kUser;
    FolderFacts system = adminsFolder({});
    system.owner = "S-1-5-18";
    // Read-only grants to Users and write grants to Administrators, SYSTEM, Creator Owner
    // (S-1-3-0) or the user itself are allowed. A write grant to any other SID is refused and
    // named in the text. An empty owner is shown as "?".
    const Case cases[] = {
        {"junction", junction, "je to odkaz"},
        {"file", file, "není to složka"},
        {"foreign owner", foreign, "patří jinému uživateli (S-1-5-21-1-2-3-1001)"},
        {"no owner", ownerless, "patří jinému uživateli (?)"},
        {"no list", noList, "zapisovat do ní smí kdokoli"},
        // The folder a user created under C:\ on a default Windows: Authenticated Users may modify.
        {"authenticated users write",
         adminsFolder({{"S-1-5-32-544", true}, {"S-1-5-18", true}, {"S-1-5-32-545", false}, {"S-1-5-11", true}}),
         "zapisovat do ní smí i jiný uživatel (S-1-5-11)"},
        {"everyone writes", adminsFolder({{"S-1-1-0", true}}), "zapisovat do ní smí i jiný uživatel (S-1-1-0)"},
        {"users read, creator owner writes",
         adminsFolder({{"S-1-5-32-544", true}, {"S-1-5-32-545", false}, {"S-1-3-0", true}, {kUser, true}}), ""},
        {"the user's own", users, ""},
        {"system's", system, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(folderRefusal(c.facts, kUser), c.refusal) << c.what;
}

}  // namespace
}  // namespace vz
