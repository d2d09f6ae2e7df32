#include "ui/window_views.h"

namespace vz::ui {

namespace {

const char* pageName(Page page) {
    switch (page) {
        case Page::start: return "Tab_Uvod";
        case Page::choice: return "Tab_Vyber";
        case Page::users: return "Tab_Uzivatele";
        case Page::run: return "Tab_Krok1";
        case Page::zemoStart: return "Tab_UvodzZemo";
    }
    return "Tab_Uvod";
}

}  // namespace

void WindowPageStack::show(Page page) { controls_.showPage(pageName(page)); }

void WindowRunPage::showPlannedDatabases(const std::vector<std::string>& databases) {
    controls_.setItems("dx_seznam", databases);
}

void WindowRunPage::showDatabase(const std::string& name) { controls_.setText("L_Databaze", name); }

void WindowRunPage::showPosition(int position) { controls_.setValue("Prg", position); }

void WindowRunPage::showStatus(const std::string& text) { controls_.setText("L_Hlaseni", text); }

void WindowRunPage::showErrorMode(ErrorMode mode) { controls_.setValue("RG_Hlaseni", mode == ErrorMode::logOnly ? 1 : 0); }

void WindowRunPage::allowRun(bool allowed) { controls_.setEnabled("B_reinstalace", allowed); }

void WindowRunPage::allowBack(bool allowed) { controls_.setEnabled("B_zpet", allowed); }

void WindowRunPage::offerLog() { controls_.setVisible("LL_Log", true); }

}  // namespace vz::ui
