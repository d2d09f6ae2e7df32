#pragma once

namespace vz {

class Log;
class Ui;
class Os;

// The button "Změny v nové verzi ZEMO" of the ZEMO start page: the page describing the
// changes of the new version, opened in the default browser.
class ChangesPage {
public:
    ChangesPage(Log& log, Ui& ui, Os& os) : log_(log), ui_(ui), os_(os) {}

    void openChangesPage();

private:
    Log& log_;
    Ui& ui_;
    Os& os_;
};

}  // namespace vz
