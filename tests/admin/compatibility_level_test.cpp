#include <gtest/gtest.h>

#include <optional>

#include "fakes/test_app.h"
#include "support/unit_vars.h"

namespace vz {
namespace {

using test::rows;

struct CompatibilityLevelTest : ::testing::Test {
    test::TestApp t;
    CompatibilityLevel& level = t.app->compatibilityLevel;

    void answerLevel(const std::string& name, int value) {
        t.server.onQuery("select compatibility_level,* from sys.databases  where name=" + quoteLiteral(name),
                         rows({"compatibility_level", "name"}, {{value, name}}));
    }
    void answerSnapshot(const std::string& name, bool on) {
        t.server.onQuery("SELECT is_read_committed_snapshot_on FROM sys.databases WHERE name = " + quoteLiteral(name),
                         rows({"is_read_committed_snapshot_on"}, {{on}}));
    }
};

TEST_F(CompatibilityLevelTest, UpravaLevelRaisesEverythingBelow140ToExactly140) {
    struct Case { std::optional<int> level; bool raised; };
    const std::vector<Case> cases{{100, true}, {130, true}, {140, false}, {150, false}, {std::nullopt, true}};
    for (const auto& k : cases) {
        test::TestApp app;
        app.app->state.FNazevDatabaze = "Fi'rma";
        if (k.level)
            app.server.onQuery("where name='Fi''rma'", rows({"compatibility_level"}, {{*k.level}}));
        app.app->compatibilityLevel.UpravaLevel();
        const auto sent = app.server.sql();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0], "select compatibility_level,* from sys.databases  where name='Fi''rma'");
        if (k.raised) {
            ASSERT_EQ(sent.size(), 2u) << k.level.value_or(-1);
            EXPECT_EQ(sent[1], "exec sp_dbcmptlevel [Fi'rma],140");
        } else {
            EXPECT_EQ(sent.size(), 1u) << *k.level;
        }
    }
}

TEST_F(CompatibilityLevelTest, VratLevelIsMinusOneForAMissingDatabaseOrAFailedQuery) {
    answerLevel("FIRMA", 110);
    EXPECT_EQ(level.VratLevel("FIRMA"), 110);
    EXPECT_EQ(level.VratLevel("NIC"), -1);
    JenDoLogu = true;
    t.server.failWith("where name='CHYBA'", 208, "Invalid object name");
    EXPECT_EQ(level.VratLevel("CHYBA"), -1);
}

TEST_F(CompatibilityLevelTest, SnapshotIsSwitchedOnOnlyWhenItIsOff) {
    answerSnapshot("ZAPNUTO", true);
    answerSnapshot("VYPNUTO", false);
    level.enableReadCommittedSnapshot("ZAPNUTO");
    level.enableReadCommittedSnapshot("NEEXISTUJE");
    EXPECT_EQ(t.server.countContaining("ALTER DATABASE"), 0);

    level.enableReadCommittedSnapshot("VYPNUTO");
    EXPECT_EQ(t.server.sqlContaining("ALTER DATABASE"),
              std::vector<std::string>{"ALTER DATABASE [VYPNUTO] SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE"});
}

TEST_F(CompatibilityLevelTest, ManualRaiseSwitchesSnapshotSetsLevel120AndRefreshesThePanel) {
    t.ui->setText("L_NazevDatabaze", "STARA");
    answerSnapshot("STARA", false);
    int refreshed = 0;
    level.setPanelRefresh([&] { ++refreshed; });

    level.B_ZmenaLevelClick();

    EXPECT_EQ(t.server.sqlContaining("STARA]"),
              (std::vector<std::string>{"ALTER DATABASE [STARA] SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE",
                                        "exec sp_dbcmptlevel [STARA],120"}));
    EXPECT_EQ(refreshed, 1);
}

TEST_F(CompatibilityLevelTest, ManualRaiseWithoutADatabaseDoesNothing) {
    level.B_ZmenaLevelClick();
    EXPECT_TRUE(t.server.sql().empty());
}

TEST_F(CompatibilityLevelTest, HostileNamesStayNames) {
    const std::string hostile = "x]; DROP DATABASE y --";
    t.app->state.FNazevDatabaze = hostile;
    answerSnapshot(hostile, false);
    level.UpravaLevel();
    level.enableReadCommittedSnapshot(hostile);
    EXPECT_EQ(t.server.sql(), (std::vector<std::string>{
                                  "select compatibility_level,* from sys.databases  where name='x]; DROP DATABASE y --'",
                                  "exec sp_dbcmptlevel [x]]; DROP DATABASE y --],140",
                                  "SELECT is_read_committed_snapshot_on FROM sys.databases WHERE name = "
                                  "'x]; DROP DATABASE y --'",
                                  "ALTER DATABASE [x]]; DROP DATABASE y --] SET READ_COMMITTED_SNAPSHOT ON WITH "
                                  "ROLLBACK IMMEDIATE",
                              }));
}

}  // namespace
}  // namespace vz
