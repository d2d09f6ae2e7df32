/*
 * Checks the Qt main window against what core code asks of it. One test scans the `src` sources
 * with regular expressions for control names passed to the Ui and requires each to exist as a
 * child widget, with "Window.control" names looked up inside that window. The other tests cover
 * captions and page switching, getting and setting values by control kind, the sortable session
 * grid, rebinding the continue button's action, posted and cross-thread calls through
 * `UiCallQueue`, the debug window, and the download window from creation to release.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "support/ui_call_queue.h"
#include "ui/debug_window.h"
#include "ui/main_window.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

// Every control name that core or the page views hand to the Ui, found in the sources: the
// arguments of the Ui's control methods, and the literals that are whole control names (lists of
// buttons).
std::set<std::string> controlNamesUsedByCore() {
    // Matches a call on `ui`, `ui_`, `ui()` or `controls_` through `.` or `->` to one of the
    // listed methods whose first argument is a string literal; group 1 is the name, optionally
    // "Window.control" with one dot, e.g. `ui_->setText("L_NazevSQL", x)` yields L_NazevSQL.
    const std::regex uiCall(
        R"re(\b(?:ui_?|controls_)(?:\(\))?(?:\.|->)(?:setText|text|setVisible|isVisible|setEnabled|isEnabled|setChecked|isChecked|)re"
        R"re(setValue|value|setItems|items|setSelected|selectedIndexes|showPage|layOverProgressBar|bindAction|)re"
        R"re(boundAction|setGridRows|selectedGridRows)\(\s*"([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)?)")re");
    // Catches any string literal beginning with one of the control prefixes, such as "B_Instal",
    // so names kept in lists of buttons are gathered too; group 1 is the name without quotes.
    const std::regex wholeName(
        R"re("((?:B_|BMS|Button|BitBtn|L_|LL_|Lc_|Lx_|lx_|Ch_|ch_|E_|ED_|Tab_|RG_|PB|cxButton|dx|DBG_|Group_|Panel_|LMS|LSQL)[A-Za-z0-9_]*)")re");
    std::set<std::string> names;
    // The sources are located as the `src` directory beside the test source directory.
    const fs::path src = fs::path(VZ_TEST_SOURCE_DIR).parent_path() / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        // Files directly inside a directory named "ui" are skipped, apart from window_views.cpp,
        // so names used within the Ui implementation itself are not gathered.
        if (entry.path().parent_path().filename() == "ui" && entry.path().filename() != "window_views.cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        // Both patterns run over the whole file text, and the set collapses names found more than
        // once.
        for (const auto& re : {uiCall, wholeName})
            for (std::sregex_iterator it(source.begin(), source.end(), re), end; it != end; ++it)
                names.insert((*it)[1].str());
    }
    return names;
}

TEST(MainWindow, EveryControlNameUsedByCoreExists) {
    ui::MainWindow window;
    // The windows that exist only while in use.
    window.createDownloadWindow([] {});
    const auto names = controlNamesUsedByCore();
    // The lower bound keeps a scan that finds nothing, e.g. from a wrong path, from passing with
    // no checks.
    EXPECT_GT(names.size(), 40u);
    for (const auto& name : names) {
        // "Window.control": the control inside that window.
        const auto dot = name.find('.');
        // Without a dot, `substr(0, npos)` is the whole name and the inner lookup is skipped.
        QWidget* w = window.findChild<QWidget*>(QString::fromStdString(name.substr(0, dot)));
        if (w && dot != std::string::npos) w = w->findChild<QWidget*>(QString::fromStdString(name.substr(dot + 1)));
        EXPECT_NE(w, nullptr) << name;
    }
}

TEST(MainWindow, CaptionsAndHiddenTabs) {
    ui::MainWindow window;
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Instalační program"));
    EXPECT_EQ(window.objectName(), "TFrm_srvMain");
    for (const char* page : {"Tab_Uvod", "Tab_Vyber", "Tab_Uzivatele", "Tab_Krok1", "Tab_UvodzZemo"}) {
        window.showPage(page);
        EXPECT_EQ(window.currentPage(), page);
    }
    EXPECT_EQ(window.text("B_Instal"), "Reinstalace");
    EXPECT_EQ(window.text("Button5"), "Konec instalace");
    EXPECT_EQ(window.text("B_Uprava"), "Spustit reinstalaci");
    EXPECT_EQ(window.text("cxButton4"), "Změny v nové verzi ZEMO");
    EXPECT_FALSE(window.isVisible("B_reinstalace"));
    EXPECT_FALSE(window.isVisible("LL_Log"));
    EXPECT_FALSE(window.isVisible("B_ZmenaLevel"));
    // The flag of the control itself counts, also on a page that is not shown.
    window.showPage("Tab_Uvod");
    // B_Uprava reports visible by its own flag, whichever page is shown.
    EXPECT_TRUE(window.isVisible("B_Uprava"));
    auto* bar = window.findChild<QProgressBar*>("Prg");
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_TRUE(bar->isTextVisible());
}

TEST(MainWindow, ControlsAnswerByTheirKind) {
    ui::MainWindow window;
    window.setText("L_NazevSQL", "SRV");
    window.setText("E_CestaSluzba", "C:\\VELTAR\\");
    window.setText("B_InstalSluzby", "Odinstalovat službu");
    EXPECT_EQ(window.text("L_NazevSQL"), "SRV");
    EXPECT_EQ(window.text("E_CestaSluzba"), "C:\\VELTAR\\");
    EXPECT_EQ(window.text("B_InstalSluzby"), "Odinstalovat službu");

    window.setValue("RG_Hlaseni", 1);
    EXPECT_EQ(window.value("RG_Hlaseni"), 1);
    window.setValue("Prg", 42);
    EXPECT_EQ(window.value("Prg"), 42);
    window.setChecked("Ch_backup", true);
    EXPECT_TRUE(window.isChecked("Ch_backup"));

    // `setSelected` adds to the selection in any order and `selectedIndexes` returns {0, 2}
    // ascending, while `setValue` sets the current index separately from the selection.
    window.setItems("dxListBox", {"A", "B", "C"});
    window.setSelected("dxListBox", 2, true);
    window.setSelected("dxListBox", 0, true);
    window.setValue("dxListBox", 1);
    EXPECT_EQ(window.items("dxListBox"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(window.selectedIndexes("dxListBox"), (std::vector<int>{0, 2}));
    EXPECT_EQ(window.value("dxListBox"), 1);
}

TEST(MainWindow, SessionGridSortsAndAnswersTheSelectedRows) {
    ui::MainWindow window;
    auto* grid = window.findChild<QTableWidget*>("DBG_WHO2");
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isSortingEnabled());
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    window.setGridRows("DBG_WHO2", {"ProgramName", "HostName", "Login", "SPID"},
                       {{"ZEMO", "PC2", "u2", "61  "}, {"ZEMO", "PC1", "u1", "55  "}, {"SSMS", "PC3", "u3", "70  "}});
    // Sorting by HostName puts PC1 at row 0 and PC3 at row 2; `selectedGridRows` returns whole
    // rows in view order, trailing spaces of the SPID cell kept.
    grid->sortByColumn(1, Qt::AscendingOrder);
    grid->selectRow(0);   // PC1 after sorting
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto rows = window.selectedGridRows("DBG_WHO2");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"ZEMO", "PC1", "u1", "55  "}));
    EXPECT_EQ(rows[1][1], "PC3");
}

TEST(MainWindow, ContinueButtonRunsTheBoundAction) {
    ui::MainWindow window;
    int pokracovat = 0, zpet = 0;
    QObject::connect(window.findChild<QAction*>("Act_Pokracovat"), &QAction::triggered, [&] { ++pokracovat; });
    QObject::connect(window.findChild<QAction*>("Act_ZpetStartzZemo"), &QAction::triggered, [&] { ++zpet; });
    auto* button = window.findChild<QPushButton*>("B_UzivPokracovat");
    EXPECT_EQ(window.boundAction("B_UzivPokracovat"), "Act_Pokracovat");
    button->click();
    // Rebinding sets the button's text to the new action's caption; each click triggers only the
    // action bound at that moment, so each counter ends at 1.
    window.bindAction("B_UzivPokracovat", "Act_ZpetStartzZemo");
    EXPECT_EQ(window.text("B_UzivPokracovat"), "Zpět");
    button->click();
    window.bindAction("B_UzivPokracovat", "Act_Pokracovat");
    EXPECT_EQ(window.text("B_UzivPokracovat"), "Pokračovat");
    EXPECT_EQ(pokracovat, 1);
    EXPECT_EQ(zpet, 1);
}

TEST(MainWindow, PostedCallRunsAfterTheCurrentEventAndQueuedCallsAreServed) {
    ui::MainWindow window;
    UiCallQueue calls;
    window.setCallQueue(&calls);
    int ran = 0;
    // The posted call does not run until events are processed.
    window.post("zkouška", [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    window.processEvents();
    EXPECT_EQ(ran, 1);

    // The worker's `invoke` is served by `processEvents` on this thread; the loop spins until it
    // has run.
    std::thread worker([&] { calls.invoke([&] { ++ran; }); });
    while (ran < 2) window.processEvents();
    worker.join();
    EXPECT_EQ(ran, 2);
}

TEST(MainWindow, DebugWindowIsCreatedOnFirstLineAndStaysOnTop) {
    ui::MainWindow window;
    // No debug window exists until the first `debugLine`; it is then shown on top at x 0 with size
    // 225 by 282.
    EXPECT_EQ(window.debugWindow(), nullptr);
    window.debugLine("Nelze zapisovat do souboru x");
    window.debugLine("");
    ui::DebugWindow* debug = window.debugWindow();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->isVisible());
    EXPECT_EQ(debug->windowTitle(), QString::fromUtf8("Ladící okno"));
    EXPECT_TRUE(debug->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(debug->size(), QSize(225, 282));
    EXPECT_EQ(debug->x(), 0);
}

TEST(MainWindow, DownloadWindowKeepsItsOwnControlsAndStopsByItsButton) {
    ui::MainWindow window;
    int stops = 0;
    // The stop callback passed here runs both from the window's "Přerušit" button and from closing
    // the frame.
    window.createDownloadWindow([&] { ++stops; });
    auto* http = window.findChild<QWidget*>("TFrm_http");
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->windowTitle(), QString::fromUtf8("Stahování"));
    EXPECT_TRUE(http->isWindow());
    window.setText("TFrm_http.L_Soubor", "zData_Demo.bak");
    window.setValue("TFrm_http.Progress", 42);
    EXPECT_EQ(window.text("TFrm_http.L_Stahuji"), "Stahuji soubor");
    EXPECT_EQ(window.text("TFrm_http.L_Soubor"), "zData_Demo.bak");
    EXPECT_EQ(http->findChild<QProgressBar*>("Progress")->value(), 42);
    // The main window's own "cxButton1" is another button.
    EXPECT_EQ(window.text("cxButton1"), "Spustit reinstalaci");
    EXPECT_EQ(window.text("TFrm_http.cxButton1"), "Přerušit");

    window.setVisible("TFrm_http", true);
    int rounds = 0;
    // `processEventsWhile` keeps processing while the predicate is true; on the second round the
    // button is clicked, the callback raises `stops` and the loop ends.
    window.processEventsWhile([&] {
        if (++rounds == 2) http->findChild<QPushButton*>("cxButton1")->click();
        return stops == 0;
    });
    EXPECT_EQ(stops, 1);
    http->close();   // the frame's close button counts as "Přerušit"
    EXPECT_EQ(stops, 2);
    // Releasing removes the window, so it is no longer found as a child.
    window.releaseDownloadWindow();
    EXPECT_EQ(window.findChild<QWidget*>("TFrm_http"), nullptr);
}

}  // namespace
}  // namespace vz
