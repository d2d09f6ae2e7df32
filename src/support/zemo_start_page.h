#pragma once
#include <string>

namespace vz {

// What the "/ZEMOSTART" start page shows of its one database.
struct ZemoStartFacts {
    std::string database;
    std::string company;
    std::string newVersion, newVersionDate;
    std::string currentVersion, currentVersionDate;
};

// The start page of "/ZEMOSTART": the database with both versions, and the start of its run.
class ZemoStartPage {
public:
    virtual ~ZemoStartPage() = default;
    virtual void showFacts(const ZemoStartFacts& facts) = 0;
    // Why the page could not connect (empty: it did).
    virtual void showConnectionProblem(const std::string& text) = 0;
    virtual void allowStart(bool allowed) = 0;
};

}  // namespace vz
