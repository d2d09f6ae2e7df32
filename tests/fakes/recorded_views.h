#pragma once
#include <string>
#include <vector>

#include "support/page_views.h"

namespace vz::test {

// The window's pages as the tests see them: every call is recorded, nothing is refused.

class RecordedPageStack : public PageStack {
public:
    void show(Page page) override { shown.push_back(page); }
    // The page shown last; the start page before any.
    Page current() const { return shown.empty() ? Page::start : shown.back(); }
    std::vector<Page> shown;
};

class RecordedRunPage : public RunPage {
public:
    void showPlannedDatabases(const std::vector<std::string>& databases) override { plannedDatabases = databases; }
    void showDatabase(const std::string& name) override { database = name; }
    void showPosition(int position) override { positions.push_back(position); }
    void showStatus(const std::string& text) override { status = text; }
    void showErrorMode(ErrorMode mode) override { errorMode = mode; }
    void allowRun(bool allowed) override { runAllowed = allowed; }
    void allowBack(bool allowed) override { backAllowed = allowed; }
    void offerLog() override { logOffered = true; }

    // The bar's position shown last; 0 before any.
    int position() const { return positions.empty() ? 0 : positions.back(); }

    std::vector<std::string> plannedDatabases;
    std::string database;
    std::vector<int> positions;   // every position shown, in order
    std::string status;
    ErrorMode errorMode = ErrorMode::boxes;
    bool runAllowed = true;
    bool backAllowed = true;
    bool logOffered = false;
};

struct RecordedViews {
    PageViews views() { return {pages, run}; }

    RecordedPageStack pages;
    RecordedRunPage run;
};

}  // namespace vz::test
