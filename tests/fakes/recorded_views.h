#pragma once
#include <map>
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

class RecordedSidePanel : public SidePanel {
public:
    struct Line {
        bool hidden = false;
        std::string text;
        bool missing = false;
    };
    void showServer(const std::string& name, const std::string& version) override {
        server = name;
        serverVersion = version;
    }
    void showComputer(const std::string& name) override { computer = name; }
    void showLogFolder(const std::string& folder) override { logFolder = folder; }
    void showProcessorWidth(const std::string& width) override { processorWidth = width; }
    void showSystemWidth(const std::string& width) override { systemWidth = width; }
    void showSystemName(const std::string& name) override { systemName = name; }
    void hidePrerequisite(Prerequisite prerequisite) override { prerequisites[prerequisite].hidden = true; }
    void clearPrerequisite(Prerequisite prerequisite) override { prerequisites[prerequisite] = Line{}; }
    void showPrerequisite(Prerequisite prerequisite, const std::string& text, bool missing) override {
        prerequisites[prerequisite] = Line{false, text, missing};
    }
    void showComputerFacts(bool shown) override { computerFacts = shown; }

    std::string server, serverVersion, computer, logFolder, processorWidth, systemWidth, systemName;
    // Only the lines the core has told of.
    std::map<Prerequisite, Line> prerequisites;
    bool computerFacts = true;
};

class RecordedStartPage : public StartPage {
public:
    struct KitButton {
        bool enabled = true;
        bool offered = true;
        std::string setup;       // what its setup told last
        bool setupDone = false;
    };
    void offerListing(bool offered) override { listingOffered = offered; }
    void enableActions(bool enabled) override { actionsEnabled = enabled; }
    void enableKit(Kit kit, bool enabled) override { kits[kit].enabled = enabled; }
    void offerKit(Kit kit, bool offered) override { kits[kit].offered = offered; }
    void hideKits() override {
        kitsHidden = true;
        for (const Kit kit : {Kit::sqlExpress, Kit::managementStudio, Kit::client}) kits[kit].offered = false;
    }
    void showKitSetup(Kit kit, const std::string& text) override { kits[kit].setup = text; }
    void showKitSetupDone(Kit kit) override { kits[kit].setupDone = true; }
    void showKitVersion(const std::string& text) override { kitVersion = text; }
    void hideKitVersion() override { kitVersionHidden = true; }

    bool listingOffered = true;
    bool actionsEnabled = true;
    std::map<Kit, KitButton> kits;
    bool kitsHidden = false;
    std::string kitVersion;
    bool kitVersionHidden = false;
};

class RecordedZemoStartPage : public ZemoStartPage {
public:
    void showFacts(const ZemoStartFacts& shown) override { facts = shown; }
    void showConnectionProblem(const std::string& text) override { connectionProblem = text; }
    void allowStart(bool allowed) override { startAllowed = allowed; }

    ZemoStartFacts facts;
    std::string connectionProblem;
    bool startAllowed = true;
};

class RecordedChoicePage : public ChoicePage {
public:
    void showDatabases(const std::vector<std::string>& names) override { databases = names; }
    void showDatabase(const std::string& name) override { database = name; }
    void showLevel(const std::string& shown) override { level = shown; }
    void hideLevel() override { levelHidden = true; }
    void offerLevelRaise(bool offered) override { levelRaiseOffered = offered; }
    void showBackup(bool shown) override { backup = shown; }
    void showServiceOptions(const ServiceOptions& options) override { service = options; }
    void clearServiceLocation() override {
        service.folder.clear();
        service.host.clear();
    }
    void hideServiceOptions() override { serviceOptionsHidden = true; }

    std::vector<std::string> databases;   // the list's names
    std::string database, level;
    bool levelHidden = false;
    bool levelRaiseOffered = false;
    bool backup = false;
    ServiceOptions service;
    bool serviceOptionsHidden = false;
};

class RecordedUsersPage : public UsersPage {
public:
    void continueTo(UsersPageNext shown) override { next = shown; }
    UsersPageNext next = UsersPageNext::run;
};

class RecordedDownloadView : public DownloadView {
public:
    void showFile(const std::string& name) override { file = name; }
    void showPercent(int percent) override { percents.push_back(percent); }
    void showWindow(bool show) override { windowShown.push_back(show); }

    std::string file;
    std::vector<int> percents;       // every position of the bar, in order
    std::vector<bool> windowShown;   // every show and hide, in order
};

struct RecordedViews {
    PageViews views() { return {pages, run, side, start, zemoStart, choice, users, download}; }

    RecordedPageStack pages;
    RecordedRunPage run;
    RecordedSidePanel side;
    RecordedStartPage start;
    RecordedZemoStartPage zemoStart;
    RecordedChoicePage choice;
    RecordedUsersPage users;
    RecordedDownloadView download;
};

}  // namespace vz::test
