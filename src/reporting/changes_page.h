#pragma once

namespace vz {

struct Context;

// The button "Změny v nové verzi ZEMO" of the ZEMO start page: the page describing the
// changes of the new version, opened in the default browser.
class ChangesPage {
public:
    explicit ChangesPage(Context& ctx) : ctx_(ctx) {}

    void openChangesPage();

private:
    Context& ctx_;
};

}  // namespace vz
