/*
 * Tests of page switching and of what the pages show, each built on a fresh test::TestApp whose
 * fake server answers scripted batches and whose fake UI records the pages shown, messages, views
 * and log viewer texts. A test scripts files or server answers, calls one pages or startup method,
 * then reads the recorded views, the run state and the batches the server received.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/pages.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

TEST(Pages, ZemoStartPageShowsBothVersionsAndPreparesTheConnections) {
    // Saved so the working directory can be put back after initialize, which the test does not
    // rely on staying unchanged; later tests then start from the same folder.
    std::filesystem::path cwd = std::filesystem::current_path();
    test::TestApp t(false);
    t.writeIni("[SQL]\nSERVER=SRV\nRei_DATABAZE=Fi'rma\n[AUTOSTART]\nUSER=admin\n");
    // Any batch naming REI_AKTMODULY gets one stamp row: the install database ZDATA_INSTALC
    // answers with the newer stamp and any other database with the older, so the page has two
    // versions to compare; returning nullopt leaves every other batch to the other scripted
    // answers.
    t.server.on([](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
        if (b.sql.find("REI_AKTMODULY") == std::string::npos) return std::nullopt;
        test::FakeServer::Response r;
        r.rows = test::rows({"DATUMCOMPILACE"}, {{b.database == "ZDATA_INSTALC" ? "20240509101" : "20231231"}});
        return r;
    });
    t.server.onQuery("select NAZEV from C09501I", test::rows({"NAZEV"}, {{"Zemědělská a.s."}}));

    // Starts as the zemo start mode, with a password argument and a build stamp.
    t.app->startup.initialize({"/zemostart", "heslo"}, "DATECOMPILE:202405091001");
    std::filesystem::current_path(cwd);

    const auto& s = t.app->state;
    EXPECT_EQ(t.ui->views.pages.current(), Page::zemoStart);
    EXPECT_TRUE(s.ADC_master->connected());
    EXPECT_TRUE(s.ADC_INSTAL->connected());
    EXPECT_FALSE(s.target.ADC_data->connected());
    EXPECT_NE(s.ADC_INSTAL->connectionString().find("Initial Catalog=ZDATA_INSTALC"), std::string::npos);
    EXPECT_TRUE(s.FObnovainstal);
    EXPECT_TRUE(t.ui->views.choice.serviceOptionsHidden);
    EXPECT_EQ(t.ui->views.zemoStart.facts.database, "Fi'rma");
    EXPECT_EQ(t.ui->views.zemoStart.facts.company, "Zemědělská a.s.");
    EXPECT_EQ(t.ui->views.zemoStart.facts.newVersion, "20240509101");
    // The date is taken from the stamp's first eight characters, so "20240509101" gives 09.05.2024
    // even though the stamp has eleven digits.
    EXPECT_EQ(t.ui->views.zemoStart.facts.newVersionDate, "09.05.2024");
    EXPECT_EQ(t.ui->views.zemoStart.facts.currentVersion, "20231231");
    EXPECT_EQ(t.ui->views.zemoStart.facts.currentVersionDate, "31.12.2023");
    // The new version is held with a leading semicolon.
    EXPECT_EQ(s.FStringVerze, std::vector<std::string>{";20240509101"});
    EXPECT_EQ(t.ui->views.run.plannedDatabases, std::vector<std::string>{"Fi'rma"});
    // The version text joins the stamp and its date: "20240509101" and "09.05.2024" give
    // "20240509101 ze dne 09.05.2024".
    EXPECT_EQ(t.app->startup.getRverze(), "20240509101 ze dne 09.05.2024");
    // The company name was read from the customer database, not from the install database.
    for (const auto& b : t.server.batches()) {
        if (b.sql.find("C09501I") != std::string::npos) {
            EXPECT_EQ(b.database, "Fi'rma");
        }
    }
}

TEST(Pages, ZemoStartPageThatCannotConnectSaysWhyAndMarksTheExit) {
    test::TestApp t(false);
    // Only the connection to master is refused, so the page fails on its first connection; it must
    // show exactly one message carrying the server's text and record the exit status.
    t.server.refuseLogin("Initial Catalog=master", 18456, "Login failed for user 'admin'.");
    t.app->pages.CreateTab_UvodzZemo();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_NE(t.ui->messages[0].text.find("Login failed"), std::string::npos);
    EXPECT_EQ(t.app->state.exitCode, ExitLoginRefused);
}

// YYYYMMDD becomes DD.MM.YYYY and any trailing characters are dropped; an empty stamp still yields
// both dots.
TEST(Pages, StampDateTurnsYearMonthDayAround) {
    EXPECT_EQ(stampDate("20240509"), "09.05.2024");
    EXPECT_EQ(stampDate("202405091001"), "09.05.2024");
    EXPECT_EQ(stampDate(""), "..");
}

TEST(Pages, NavigationBetweenPages) {
    test::TestApp t;
    const std::size_t shownBefore = t.ui->views.pages.shown.size();
    // Counting shown pages before the call lets the check below find the first page shown by it,
    // not just the one current at the end.
    t.commands().continueToRun();
    // The run page shows before the run starts (the run's first trace line follows it).
    ASSERT_GT(t.ui->views.pages.shown.size(), shownBefore);
    EXPECT_EQ(t.ui->views.pages.shown[shownBefore], Page::run);
    // Once the run has been started, its start control on the run page is off.
    EXPECT_FALSE(t.ui->views.run.runAllowed);
    t.app->pages.backToChoicePage();
    EXPECT_EQ(t.ui->views.pages.current(), Page::choice);
    t.app->pages.backToZemoStartPage();
    EXPECT_EQ(t.ui->views.pages.current(), Page::zemoStart);
    t.app->pages.cancelReinstallation();
    EXPECT_TRUE(t.ui->closed);
}

// The start page's buttons are switched together; a kit's button is usable only while its setup
// program is beside the executable.
TEST(Pages, StartPageButtonsAreSwitchedTogetherAndAKitOnlyWithItsSetup) {
    test::TestApp t;
    auto& start = t.ui->views.start;
    const Kit kits[] = {Kit::client, Kit::sqlExpress, Kit::managementStudio};
    // Disabling turns off the actions and every kit, whatever files lie beside the executable.
    t.app->pages.DisableAllButtons();
    EXPECT_FALSE(start.actionsEnabled);
    for (const Kit kit : kits) EXPECT_FALSE(start.kits[kit].enabled);

    t.dir.write("INSTDISK.EXE", "");
    t.dir.write("SQLEXPRWT_x64_ENU/Setup.exe", "");
    t.dir.write("ManagementStudio/ConfigurationFile.INI", "");   // the folder without its setup program
    // Enabling checks each kit for its own setup file: INSTDISK.EXE for the client and
    // SQLEXPRWT_x64_ENU/Setup.exe for the SQL Express kit are present, so only those two kits come
    // on.
    t.app->pages.EnableAllButtons();
    EXPECT_TRUE(start.actionsEnabled);
    EXPECT_TRUE(start.kits[Kit::client].enabled);
    EXPECT_TRUE(start.kits[Kit::sqlExpress].enabled);
    EXPECT_FALSE(start.kits[Kit::managementStudio].enabled);
}

TEST(Pages, LogViewerShowsTheCurrentLogOrTheFileError) {
    test::TestApp t;
    // Before any log line is written there is no log file to show, so the viewer stays empty and a
    // message naming the log file appears instead.
    t.app->pages.showLog();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_NE(t.ui->messages[0].text.find("vurazavurA.log"), std::string::npos);
    EXPECT_TRUE(t.ui->logViewerTexts.empty());

    t.app->log.line("Konec instalace");
    t.app->pages.showLog();
    ASSERT_EQ(t.ui->logViewerTexts.size(), 1u);
    EXPECT_NE(t.ui->logViewerTexts[0].find("Konec instalace"), std::string::npos);
}

}  // namespace
}  // namespace vz
