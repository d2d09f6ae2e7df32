#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/startup.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

int logIndex(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

// One database from the removal of its objects to the rights taken from public: the phases of
// the engine in order, every versioned script once, the bar at 100 and no error.
TEST(EndToEnd, OneDatabaseFromTheObjectsToThePublicRights) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    t.app->state.target.name = "FIRMA";
    t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC";
    test::scriptInstallAndCustomer(t.server);

    t.app->objects.TvorbaVsechObjektu();
    t.app->templateTables.VzoroveTabulky(false);
    t.app->objects.Nasazenivseho();

    const auto lines = t.logLines();
    const std::vector<std::string> phases = {
        "Z-Rušení procedure,triger,view,function", "K-Rušení procedure,triger,view,function", "Z-Script pred",
        "K-Script pred", "Z-Script po", "K-Script po", "Z-Instalace synonyms", "k-Instalace synonyms",
        "Z-Instalace view", "K-Instalace view", "Z-Instalace procedur", "K-Instalace procedur", "Z-Akce_C09182",
        "K-Akce_C09182", "Z-Instalace triger", "K-Instalace triger", "Z-Zapnutí a instalace constrainst",
        "K-Zapnutí a instalace constrainst"};
    for (std::size_t i = 0; i < phases.size(); ++i) {
        ASSERT_GE(logIndex(lines, phases[i]), 0) << phases[i];
        if (i > 0) {
            EXPECT_LT(logIndex(lines, phases[i - 1]), logIndex(lines, phases[i])) << phases[i];
        }
    }
    for (const char* script : {"pred 11\r\n", "po 21\r\n", "konec 31\r\n", "create procedure ip_Nova as select 1\r\n",
                               "exec ip_ZakaznikovaAkce\r\n", " DENY ALL ON C0001 TO public "})
        EXPECT_EQ(t.server.countContaining(script), 1) << script;
    const auto sent = t.server.sql();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "if Object_ID(N'v_Stare')> 0  drop VIEW [v_Stare]"), 1);
    EXPECT_EQ(t.server.countContaining("insert into C0001 ( [KOD]) \r\n select [KOD] from [ZDATA_INSTALC]..R_C0001"), 1);
    EXPECT_EQ(t.server.countContaining("delete from t09verze where poradi =4"), 1);
    EXPECT_EQ(t.ui->views.run.position(), 100);
    EXPECT_FALSE(t.app->state.FBylaChyba) << t.app->state.FBylaChybaText;
}

// The unattended reinstallation as a scheduler starts it: "/AUTO", the window activated, the
// posted start logging in, listing, taking the lock, preparing the install database and running
// the configured database through every phase until the window closes itself.
TEST(EndToEnd, UnattendedReinstallationFromStartToTheClosedWindow) {
    // Start-up enters the program's folder, which goes with the test.
    struct KeepCurrentFolder {
        std::filesystem::path folder = std::filesystem::current_path();
        ~KeepCurrentFolder() { std::filesystem::current_path(folder); }
    } keep;
    test::TestApp t(false);
    t.writeIni(test::kUnattendedIni);
    test::scriptUnattendedRun(t.server);
    t.app->startup.initialize({"/AUTO"}, "DATECOMPILE:202412130900");
    t.app->startup.postUnattendedStart();
    ASSERT_EQ(t.ui->runPosted(), 1);

    const auto lines = t.logLines();
    const std::vector<std::string> phases = {
        "Z-Rušení procedure,triger,view,function", "K-Rušení procedure,triger,view,function",
        "Z-Vypnutí constrainst", "K-Vypnutí constrainst", "Z-Script po", "K-Script po", "Z-Instalace view",
        "K-Instalace view", "Z-Instalace procedur", "K-Instalace procedur", "Z-Zapnutí a instalace constrainst",
        "K-Zapnutí a instalace constrainst", "Konec instalace"};
    for (std::size_t i = 0; i < phases.size(); ++i) {
        ASSERT_GE(logIndex(lines, phases[i]), 0) << phases[i] << "\n" << t.logText();
        if (i > 0) {
            EXPECT_LT(logIndex(lines, phases[i - 1]), logIndex(lines, phases[i])) << phases[i];
        }
    }
    EXPECT_TRUE(t.logHas("  Začátek instalace databáze FIRMA"));
    EXPECT_EQ(t.ui->views.run.position(), 100);
    EXPECT_TRUE(t.ui->closed);
    EXPECT_FALSE(t.app->state.FBylaChyba) << t.app->state.FBylaChybaText;
    EXPECT_FALSE(t.logHas("Tajne-heslo1"));
    EXPECT_EQ(programExitStatus(t.app->state), 0);
}

}  // namespace
}  // namespace vz
