#pragma once
#include <string>

namespace vz {

// The kits the start page installs from the folder beside the program.
enum class Kit { sqlExpress, managementStudio, client };

// The start page: the listing of the databases, new databases, the kits, the kit's version.
class StartPage {
public:
    virtual ~StartPage() = default;
    // "Reinstalace" (the listing) offered or not.
    virtual void offerListing(bool offered) = 0;
    // The page's actions other than the kits, usable or not (while a kit installs).
    virtual void enableActions(bool enabled) = 0;
    // A kit's button usable or not (its files are there).
    virtual void enableKit(Kit kit, bool enabled) = 0;
    // A kit's button shown or not (hidden while it installs, and once installed).
    virtual void offerKit(Kit kit, bool offered) = 0;
    // No kit at all (they are Windows programs).
    virtual void hideKits() = 0;
    // What a kit's setup does now, over its bar; its bar full once it has ended well.
    virtual void showKitSetup(Kit kit, const std::string& text) = 0;
    virtual void showKitSetupDone(Kit kit) = 0;
    // The version of the installation kit; none when it is not known.
    virtual void showKitVersion(const std::string& text) = 0;
    virtual void hideKitVersion() = 0;
};

}  // namespace vz
