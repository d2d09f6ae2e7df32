#include <gtest/gtest.h>

#include "fakes/test_app.h"

namespace vz {
namespace {

TEST(Progress, PoziceUpdatesTheLockRowOncePerPositionAndNotBeforeARun) {
    test::TestApp t;
    t.app->progress.pozice(5);
    EXPECT_EQ(t.server.countContaining("##ZEMOREINSTALACE"), 0);

    t.app->state.target.name = "Fi'rma";
    t.app->progress.pozice(28);
    t.app->progress.pozice(28);
    const auto updates = t.server.sqlContaining("UPDATE ##ZEMOREINSTALACE");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0],
              "UPDATE ##ZEMOREINSTALACE SET PROCENTO = 28,                             Reinstalace_DB = N'Fi''rma',"
              "                             DBID =DB_ID(N'Fi''rma') where SPID = @@SPID");
    EXPECT_EQ(t.ui->views.run.position(), 28);
}

// The run follows the operator's last click on the error mode, which the core keeps.
TEST(Progress, TheRunFollowsTheErrorModeTheOperatorChose) {
    test::TestApp t;
    t.commands().takeErrorMode(ErrorMode::logOnly);
    t.app->log.sendErrorsToLogOnly(false);
    t.app->progress.followErrorChoice();
    EXPECT_TRUE(t.app->log.errorsGoToLogOnly());
    t.commands().takeErrorMode(ErrorMode::boxes);
    EXPECT_FALSE(t.app->log.errorsGoToLogOnly());
}

TEST(Progress, ErrorKeepsTheFirstTextAndWaitsOnlyWhenShowingErrors) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    t.app->progress._error("A", "first", true);
    t.app->progress._error("B", "second", true);
    EXPECT_EQ(t.app->state.FBylaChybaText, "A first");
    EXPECT_TRUE(t.ui->messages.empty());
    EXPECT_TRUE(t.logHas("B second"));

    t.app->log.sendErrorsToLogOnly(false);
    t.app->progress._error("C", "third", false);
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].caption, "C");

    {
        const auto silenced = t.app->progress.silenceErrors();
        t.app->progress._error("D", "silenced", true);
    }
    EXPECT_EQ(t.ui->messages.size(), 1u);
    EXPECT_FALSE(t.logHas("silenced"));
}

}  // namespace
}  // namespace vz
