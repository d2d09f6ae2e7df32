#include <gtest/gtest.h>

#include <filesystem>

#include "app/pages.h"
#include "fakes/test_app.h"
#include "support/unit_vars.h"

namespace vz {
namespace {

TEST(Pages, ZemoStartPageShowsBothVersionsAndPreparesTheConnections) {
    std::filesystem::path cwd = std::filesystem::current_path();
    test::TestApp t(false);
    t.writeIni("[SQL]\nSERVER=SRV\nRei_DATABAZE=Fi'rma\n[AUTOSTART]\nUSER=admin\n");
    t.server.on([](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
        if (b.sql.find("REI_AKTMODULY") == std::string::npos) return std::nullopt;
        test::FakeServer::Response r;
        r.rows = test::rows({"DATUMCOMPILACE"}, {{b.database == "ZDATA_INSTALC" ? "20240509101" : "20231231"}});
        return r;
    });
    t.server.onQuery("select NAZEV from C09501I", test::rows({"NAZEV"}, {{"Zemědělská a.s."}}));

    t.app->startup.initialize({"/zemostart", "heslo"}, "DATECOMPILE:202405091001");
    std::filesystem::current_path(cwd);

    const auto& s = t.app->state;
    EXPECT_EQ(t.ui->views.pages.current(), Page::zemoStart);
    EXPECT_TRUE(s.ADC_master->connected());
    EXPECT_TRUE(s.ADC_INSTAL->connected());
    EXPECT_FALSE(s.target.ADC_data->connected());
    EXPECT_NE(s.ADC_INSTAL->connectionString().find("Initial Catalog=ZDATA_INSTALC"), std::string::npos);
    EXPECT_TRUE(s.FObnovainstal);
    EXPECT_FALSE(t.ui->isVisible("Group_Sluzba"));
    EXPECT_EQ(t.ui->text("lx_Databaze"), "Fi'rma");
    EXPECT_EQ(t.ui->text("Lx_NazevFirmy"), "Zemědělská a.s.");
    EXPECT_EQ(t.ui->text("Lx_NovaVerze"), "20240509101");
    EXPECT_EQ(t.ui->text("lx_NovaVerzeDatum"), "09.05.2024");
    EXPECT_EQ(t.ui->text("lx_Aktualniverze"), "20231231");
    EXPECT_EQ(t.ui->text("Lx_AktualniVerzedatum"), "31.12.2023");
    EXPECT_EQ(s.FStringVerze, std::vector<std::string>{";20240509101"});
    EXPECT_EQ(t.ui->views.run.plannedDatabases, std::vector<std::string>{"Fi'rma"});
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
    t.server.refuseLogin("Initial Catalog=master", 18456, "Login failed for user 'admin'.");
    t.app->pages.CreateTab_UvodzZemo();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_NE(t.ui->messages[0].text.find("Login failed"), std::string::npos);
    EXPECT_EQ(t.app->state.exitCode, ExitLoginRefused);
}

TEST(Pages, StampDateTurnsYearMonthDayAround) {
    EXPECT_EQ(stampDate("20240509"), "09.05.2024");
    EXPECT_EQ(stampDate("202405091001"), "09.05.2024");
    EXPECT_EQ(stampDate(""), "..");
}

TEST(Pages, NavigationBetweenPages) {
    test::TestApp t;
    Page pageDuringRun = Page::start;
    t.app->pages.setReinstallation([&] { pageDuringRun = t.ui->views.pages.current(); });
    t.app->pages.continueToRun();
    EXPECT_EQ(pageDuringRun, Page::run);
    EXPECT_EQ(t.ui->views.pages.current(), Page::run);
    EXPECT_FALSE(t.ui->views.run.runAllowed);
    t.app->pages.backToChoicePage();
    EXPECT_EQ(t.ui->views.pages.current(), Page::choice);
    t.app->pages.backToZemoStartPage();
    EXPECT_EQ(t.ui->views.pages.current(), Page::zemoStart);
    t.app->pages.cancelReinstallation();
    EXPECT_TRUE(t.ui->closed);
}

TEST(Pages, AllStartPageButtonsAreSwitchedTogether) {
    test::TestApp t;
    const char* buttons[] = {"B_Instal", "B_IstalaceKlienta", "B_ZalozNoveDemo", "B_ZalozDemo", "B_SQLExpress", "BMSInstall"};
    t.app->pages.DisableAllButtons();
    for (const char* b : buttons) EXPECT_FALSE(t.ui->isEnabled(b)) << b;
    EXPECT_TRUE(t.ui->isEnabled("Button5"));
    t.app->pages.EnableAllButtons();
    for (const char* b : buttons) EXPECT_TRUE(t.ui->isEnabled(b)) << b;
}

TEST(Pages, LogViewerShowsTheCurrentLogOrTheFileError) {
    test::TestApp t;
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
