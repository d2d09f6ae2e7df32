/*
 * Checks ReinstallRun against RunServer, a fake server with three databases. The tests cover three
 * things: whether the install and customer version stamps let a database run, whether a differing
 * edition asks the operator, and the order in which a plan's databases get snapshot isolation
 * switched on.
 */
#include <gtest/gtest.h>

#include "engine/reinstall_run.h"
#include "engine/run_server.h"
#include "run/run_plan.h"

namespace vz {
namespace {

using test::RunServer;

TEST(ReinstallRun, OnlyAStrictlyOlderInstallVersionSkipsTheDatabase) {
    struct Case {
        std::string install, customer;
        bool runs;
    };
    // Equal stamps run and a missing customer stamp runs; only an install stamp older than the
    // customer's skips.
    for (const Case& c : {Case{"2024050100", "2024050100", true}, Case{"2024060100", "", true},
                          Case{"2024040100", "2024050100", false}}) {
        RunServer r(c.install, c.customer);
        // A skipped database still returns true: the skip is not a stopped outcome.
        EXPECT_TRUE(r.reinstall("DB1"));
        EXPECT_EQ(r.t.logHas("  Začátek instalace databáze DB1"), c.runs) << c.install;
        if (c.runs) {
            const auto& prg = r.t.ui->views.run.positions;
            ASSERT_GE(prg.size(), 2u);
            EXPECT_EQ(prg[0], 26);
            EXPECT_EQ(prg[1], 28);
            EXPECT_TRUE(r.t.logHas("Z-Vypnutí constrainst"));
            EXPECT_TRUE(r.t.logHas("ZEMO - Instalace a reinstalace databáze 2024.2"));
        } else {
            ASSERT_EQ(r.t.ui->messages.size(), 1u);
            EXPECT_EQ(r.t.ui->messages[0].text,
                      "Instalační verze je 2024040100\r\n,stávající  verze je 2024050100\r\n.Stávající verze je novějsí "
                      "než instalovaná, instalace ukončená");
            // On a skip, no compatibility-level change reaches the server.
            EXPECT_EQ(r.t.server.countContaining("sp_dbcmptlevel"), 0);
        }
    }
}

TEST(ReinstallRun, TheEditionQuestionOnlyWhenTheEditionsDiffer) {
    struct Case {
        std::string customer, install;
        std::string question;   // empty: none asked
    };
    const std::string tail = ".\r\nPřejete si pokračovat?";
    // An empty edition leaves the query unanswered; any customer edition other than "K", such as
    // "P", reads as the full version.
    const std::vector<Case> cases{
        {"", "", ""},
        {"K", "K", ""},
        {"K", "", "Reinstalovaná databáze je nastavená jako verze s kasou reinstalace je určena pro plnou verzi" + tail},
        {"", "K", "Reinstalovaná databáze je nastavená jako plná verze reinstalace je určena pro verzi s kasou" + tail},
        {"P", "K", "Reinstalovaná databáze je nastavená jako plná verze reinstalace je určena pro verzi s kasou" + tail},
    };
    for (const auto& c : cases) {
        RunServer r;
        r.editions(c.customer, c.install);
        r.t.app->state.target.name = "DB1";
        // The operator declines, so versionConfirmation is false exactly when the question is
        // asked.
        r.t.ui->answers = {false};
        EXPECT_EQ(r.run().versionConfirmation(), c.question.empty()) << c.customer << "/" << c.install;
        if (c.question.empty()) {
            EXPECT_TRUE(r.t.ui->questions.empty());
        } else {
            ASSERT_EQ(r.t.ui->questions.size(), 1u);
            EXPECT_EQ(r.t.ui->questions[0].caption, "Upozornění");
            EXPECT_EQ(r.t.ui->questions[0].text, c.question);
        }
    }
}

// The run works on the plan it is given, in the plan's order; the window's lists play no part.
TEST(ReinstallRun, APlanOfTwoDatabasesIsPreparedAndSwitchedInItsOrder) {
    RunServer r;
    // The window lists nothing, so the databases can come only from the plan.
    r.t.app->selection.listDatabases({});
    // Every database reports snapshot off, so each planned one needs the ALTER.
    r.t.server.onQuery("is_read_committed_snapshot_on", test::rows({"on"}, {{"False"}}));
    InstallerParts& a = *r.t.app;
    const RunPlan plan{{"DB3", "DB1"}};
    ReinstallRun run(a.state, a.log, a.settings, a.window, a.views.run, a.person, a.sql, a.exec, a.progress, plan,
                     a.reinstallParts,
                     a.reinstallParts);
    ASSERT_TRUE(run.prepareRun().outcome.isDone());
    run.switchSnapshotIsolation();

    std::vector<std::string> switched;
    for (const auto& b : r.t.server.batches())
        if (b.sql.rfind("ALTER DATABASE", 0) == 0) switched.push_back(b.sql);
    EXPECT_EQ(switched, (std::vector<std::string>{
                            "ALTER DATABASE [DB3] SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE",
                            "ALTER DATABASE [DB1] SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE"}));
    EXPECT_TRUE(r.t.ui->views.run.plannedDatabases.empty());
}

}  // namespace
}  // namespace vz
