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
    Ui& controls_;
};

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

// Every view of the main window, built together.
class WindowViews {
public:
    explicit WindowViews(Ui& controls) : pages_(controls), run_(controls) {}
    PageViews views() { return {pages_, run_}; }

private:
    WindowPageStack pages_;
    WindowRunPage run_;
};

}  // namespace vz::ui
