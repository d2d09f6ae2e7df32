#include "platform/folder_refusal.h"

namespace vz {

namespace {

constexpr char kAdministrators[] = "S-1-5-32-544";
constexpr char kSystem[] = "S-1-5-18";
constexpr char kCreatorOwner[] = "S-1-3-0";

bool trusted(const std::string& sid, const std::string& user) {
    return sid == kAdministrators || sid == kSystem || (!user.empty() && sid == user);
}

}  // namespace

std::string folderRefusal(const FolderFacts& facts, const std::string& user) {
    if (facts.reparsePoint) return "je to odkaz";
    if (!facts.folder) return "není to složka";
    if (!trusted(facts.owner, user))
        return "patří jinému uživateli (" + (facts.owner.empty() ? std::string("?") : facts.owner) + ")";
    if (!facts.hasList) return "zapisovat do ní smí kdokoli";
    for (const FolderFacts::Grant& grant : facts.grants)
        if (grant.write && !trusted(grant.sid, user) && grant.sid != kCreatorOwner)
            return "zapisovat do ní smí i jiný uživatel (" + grant.sid + ")";
    return {};
}

}  // namespace vz
