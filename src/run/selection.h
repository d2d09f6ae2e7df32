#pragma once
#include <string>
#include <vector>

#include "support/choice_page.h"
#include "support/run_page.h"

namespace vz {

// What the operator chose on the pages, kept by the core: the window shows it and reports each
// change; nothing reads a control back.
class Selection {
public:
    Selection(RunPage& runPage, ChoicePage& choicePage) : runPage_(runPage), choicePage_(choicePage) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    ErrorMode errorMode() const { return errorMode_; }
    // The core sets the error mode, and the run's page shows it.
    void setErrorMode(ErrorMode mode);
    // The operator chose it on the run's page, which shows it already.
    void takeErrorMode(ErrorMode mode) { errorMode_ = mode; }

    // The choice page's list: the core lists the databases, none current or marked, and the
    // page shows them.
    void listDatabases(const std::vector<std::string>& names);
    // The list as the operator left it on the page, which shows it already.
    void takeDatabaseChoice(const DatabaseChoice& choice) { databases_ = choice; }
    const DatabaseChoice& databaseChoice() const { return databases_; }
    const std::vector<std::string>& listedDatabases() const { return databases_.listed; }
    // The list's current database; empty when there is none.
    std::string currentDatabase() const;
    // The marked databases, in the list's order; marks outside the list are ignored.
    std::vector<std::string> markedDatabases() const;

private:
    RunPage& runPage_;
    ChoicePage& choicePage_;
    ErrorMode errorMode_ = ErrorMode::boxes;
    DatabaseChoice databases_;
};

}  // namespace vz
