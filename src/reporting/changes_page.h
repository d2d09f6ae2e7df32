#pragma once

namespace vz {

class Log;
class Ui;
class Os;
struct Settings;

// The button "Změny v nové verzi ZEMO" of the ZEMO start page: the page describing the
// changes of the new version, opened in the default browser.
class ChangesPage {
public:
    ChangesPage(Log& log, Ui& ui, Os& os, const Settings& settings)
        : log_(log), ui_(ui), os_(os), settings_(settings) {}

    void openChangesPage();

private:
    Log& log_;
    Ui& ui_;
    Os& os_;
    const Settings& settings_;
};

}  // namespace vz
