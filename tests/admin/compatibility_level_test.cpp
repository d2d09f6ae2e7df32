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
        app.app->state.target.name = "Fi'rma";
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
    t.app->state.FVerze = 15;
    t.app->state.FTemp2 = (t.dir / "work").string();
    t.ui->setItems("dxListBox", {"STARA"});
    t.ui->setValue("dxListBox", 0);
    t.ui->setText("L_NazevDatabaze", "STARA");
    // The server's level follows the raise.
    bool raised = false;
    t.server.on([&](const test::FakeServer::Batch& batch) -> std::optional<test::FakeServer::Response> {
        if (batch.sql.find("exec sp_dbcmptlevel") != std::string::npos) raised = true;
        if (batch.sql.find("compatibility_level") == std::string::npos) return std::nullopt;
        test::FakeServer::Response answer;
        answer.rows = rows({"compatibility_level"}, {{raised ? 120 : 100}});
        return answer;
    });
    answerSnapshot("STARA", false);

    level.raiseShownDatabaseLevel();

    EXPECT_EQ(t.server.sqlContaining("STARA]"),
              (std::vector<std::string>{"ALTER DATABASE [STARA] SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE",
                                        "exec sp_dbcmptlevel [STARA],120"}));
    EXPECT_EQ(t.ui->text("L_level"), "120");
    EXPECT_FALSE(t.ui->isVisible("B_ZmenaLevel"));
}

TEST_F(CompatibilityLevelTest, ManualRaiseWithoutADatabaseDoesNothing) {
    level.raiseShownDatabaseLevel();
    EXPECT_TRUE(t.server.sql().empty());
}

TEST_F(CompatibilityLevelTest, HostileNamesStayNames) {
    const std::string hostile = "x]; DROP DATABASE y --";
    t.app->state.target.name = hostile;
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
