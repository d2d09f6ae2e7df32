#pragma once

namespace vz {

// The pages of the main window, one shown at a time.
enum class Page {
    start,       // the start page: listing, new databases, the kits
    choice,      // the choice of databases and their options
    users,       // the connected users
    run,         // the reinstallation's progress
    zemoStart    // the start page of "/ZEMOSTART": the one database and its versions
};

// Which page the window shows. Implemented by the window; the tests record it.
class PageStack {
public:
    virtual ~PageStack() = default;
    virtual void show(Page page) = 0;
};

}  // namespace vz
