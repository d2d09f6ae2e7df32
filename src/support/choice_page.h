#pragma once
#include <string>
#include <vector>

namespace vz {

// The service options of one database as the choice page shows them.
struct ServiceOptions {
    bool install = false;     // install the service during the run
    bool installed = false;   // a service of this database runs (its options cannot change)
    std::string folder;       // the service program's folder
    std::string host;         // the computer the service runs on
    bool actionEnabled = false;   // installing (or, when installed, removing) it can be done from here
};

// The choice page's list of databases as the operator left it: the listed names, the current one
// (-1: none) and the indexes of those marked for the run.
struct DatabaseChoice {
    std::vector<std::string> listed;
    int current = -1;
    std::vector<int> marked;
};

// The choice page: the list of databases, and the panel of the current database: its name and compatibility level, the button
// that raises the level, the backup and the service options.
class ChoicePage {
public:
    virtual ~ChoicePage() = default;
    // The list shows `names`, none of them current or marked.
    virtual void showDatabases(const std::vector<std::string>& names) = 0;
    virtual void showDatabase(const std::string& name) = 0;
    virtual void showLevel(const std::string& level) = 0;
    // The level is not shown at all (a server that knows none).
    virtual void hideLevel() = 0;
    virtual void offerLevelRaise(bool offered) = 0;
    virtual void showBackup(bool backup) = 0;
    virtual void showServiceOptions(const ServiceOptions& options) = 0;
    // No service's folder or computer shown.
    virtual void clearServiceLocation() = 0;
    // The service options are not offered at all ("/ZEMOSTART").
    virtual void hideServiceOptions() = 0;
};

// Where "Pokračovat" of the users page leads.
enum class UsersPageNext { run, zemoStartPage };

// The connected users' page.
class UsersPage {
public:
    virtual ~UsersPage() = default;
    virtual void continueTo(UsersPageNext next) = 0;
};

}  // namespace vz
