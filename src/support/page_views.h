#pragma once
#include "support/choice_page.h"
#include "support/download_view.h"
#include "support/page_stack.h"
#include "support/run_page.h"
#include "support/side_panel.h"
#include "support/start_page.h"
#include "support/zemo_start_page.h"

namespace vz {

// The window's pages as the core reaches them: each says what the core may show or ask there in
// the page's own words, never which control shows it. The window implements them (ui/), the
// tests record them; the window hands them out through `Ui::pageViews`.
struct PageViews {
    PageStack& pages;
    RunPage& run;
    SidePanel& side;
    StartPage& start;
    ZemoStartPage& zemoStart;
    ChoicePage& choice;
    UsersPage& users;
    DownloadView& download;
};

}  // namespace vz
