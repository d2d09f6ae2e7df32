/*
 * Declares one adapter for each page interface of the core. Each adapter holds only a reference to
 * the Ui and overrides that interface's methods. WindowViews owns one adapter of each kind, all
 * built on the same Ui. Its views() hands the core a PageViews made of references to them. So the
 * Ui must outlive every adapter, and the WindowViews must outlive whatever keeps that PageViews.
 */
#pragma once
#include <string>
#include <vector>

#include "support/page_views.h"
#include "support/ui_port.h"

namespace vz::ui {

// The page views that the core holds, over the window's controls by their given names. `controls`
// is the Ui that brings every call to the window's thread.
class WindowPageStack : public PageStack {
public:
    explicit WindowPageStack(Ui& controls) : controls_(controls) {}
    void show(Page page) override;

private:
    // Not owned; every override does nothing but forward to it.
    Ui& controls_;
};

// The run page covers the planned database list, the current database, the progress position, the
// status line, the error-mode choice, and the run and back buttons.
class WindowRunPage : public RunPage {
public:
    explicit WindowRunPage(Ui& controls) : controls_(controls) {}
    void showPlannedDatabases(const std::vector<std::string>& databases) override;
    void showDatabase(const std::string& name) override;
    void showPosition(int position) override;
    void showStatus(const std::string& text) override;
    void showErrorMode(ErrorMode mode) override;
    void allowRun(bool allowed) override;
    void allowBack(bool allowed) override;
    void offerLog() override;

private:
    Ui& controls_;
};

// The server name and version and the log folder are also written to their copies on the run page.
class WindowSidePanel : public SidePanel {
public:
    explicit WindowSidePanel(Ui& controls) : controls_(controls) {}
    void showServer(const std::string& name, const std::string& version) override;
    void showComputer(const std::string& name) override;
    void showLogFolder(const std::string& folder) override;
    void showProcessorWidth(const std::string& width) override;
    void showSystemWidth(const std::string& width) override;
    void showSystemName(const std::string& name) override;
    void hidePrerequisite(Prerequisite prerequisite) override;
    void clearPrerequisite(Prerequisite prerequisite) override;
    void showPrerequisite(Prerequisite prerequisite, const std::string& text, bool missing) override;
    void showComputerFacts(bool shown) override;

private:
    Ui& controls_;
};

class WindowStartPage : public StartPage {
public:
    explicit WindowStartPage(Ui& controls) : controls_(controls) {}
    void offerListing(bool offered) override;
    void enableActions(bool enabled) override;
    void enableKit(Kit kit, bool enabled) override;
    void offerKit(Kit kit, bool offered) override;
    void hideKits() override;
    void showKitSetup(Kit kit, const std::string& text) override;
    void showKitSetupDone(Kit kit) override;
    void showKitVersion(const std::string& text) override;
    void hideKitVersion() override;

private:
    Ui& controls_;
};

class WindowZemoStartPage : public ZemoStartPage {
public:
    explicit WindowZemoStartPage(Ui& controls) : controls_(controls) {}
    void showFacts(const ZemoStartFacts& facts) override;
    void showConnectionProblem(const std::string& text) override;
    void allowStart(bool allowed) override;

private:
    Ui& controls_;
};

class WindowChoicePage : public ChoicePage {
public:
    explicit WindowChoicePage(Ui& controls) : controls_(controls) {}
    void showDatabases(const std::vector<std::string>& names) override;
    void showDatabase(const std::string& name) override;
    void showLevel(const std::string& level) override;
    void hideLevel() override;
    void offerLevelRaise(bool offered) override;
    void showBackup(bool backup) override;
    void showServiceOptions(const ServiceOptions& options) override;
    void clearServiceLocation() override;
    void hideServiceOptions() override;

private:
    Ui& controls_;
};

class WindowUsersPage : public UsersPage {
public:
    explicit WindowUsersPage(Ui& controls) : controls_(controls) {}
    void continueTo(UsersPageNext next) override;

private:
    Ui& controls_;
};

// The download window is separate from the main window, but its controls go through the same Ui,
// named with the window as a prefix.
class WindowDownloadView : public DownloadView {
public:
    explicit WindowDownloadView(Ui& controls) : controls_(controls) {}
    void showFile(const std::string& name) override;
    void showPercent(int percent) override;
    void showWindow(bool shown) override;

private:
    Ui& controls_;
};

// Every view of the main window, built together.
class WindowViews {
public:
    // Every member gets the same Ui. The members are built in the order they are declared below,
    // not in the order of this list.
    explicit WindowViews(Ui& controls)
        : pages_(controls), run_(controls), side_(controls), start_(controls), zemoStart_(controls), choice_(controls),
          users_(controls), download_(controls) {}
    // The answer holds references into this object, valid only while it lives; the views are
    // listed in the order PageViews takes them.
    PageViews views() { return {pages_, run_, side_, start_, zemoStart_, choice_, users_, download_}; }

private:
    WindowPageStack pages_;
    WindowRunPage run_;
    WindowSidePanel side_;
    WindowStartPage start_;
    WindowZemoStartPage zemoStart_;
    WindowChoicePage choice_;
    WindowUsersPage users_;
    WindowDownloadView download_;
};

}  // namespace vz::ui
