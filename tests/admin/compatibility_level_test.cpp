/*
 * Tests CompatibilityLevel: reading a database's level, the automatic raise in UpravaLevel,
 * switching on read committed snapshot, and the manual raise from the database panel. The fixture
 * helpers script exact query texts, with the name quoted by quoteLiteral. refuseLevelsAbove makes
 * the fake server reject any ALTER that asks for more than a given level with error 15048. A test
 * therefore notices, through FBylaChyba and the log, when the code asks a server for a level it
 * cannot take. The cases check both the SQL sent and its order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "fakes/test_app.h"

namespace vz {
namespace {

using test::rows;

struct CompatibilityLevelTest : ::testing::Test {
    test::TestApp t;
    // A reference into the fixture's app, so the tests call its methods directly.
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

// The server refuses a level above its own with 15048, severity 16 ("Valid values of the
// database compatibility level are ...": learn.microsoft.com, ALTER DATABASE (Transact-SQL)
// compatibility level, supported values per product; Database Engine errors, 15048).
void refuseLevelsAbove(test::FakeServer& server, int highest) {
    // The handler returns nothing for any batch it does not refuse.
    server.on([highest](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
        const auto at = b.sql.find("SET COMPATIBILITY_LEVEL = ");
        // 26 is the length of "SET COMPATIBILITY_LEVEL = ", so stoi reads the requested number.
        // Example: with highest 120, "... = 140" gives 140 > 120, which is refused, while "... =
        // 120" passes.
        if (at == std::string::npos || std::stoi(b.sql.substr(at + 26)) <= highest) return std::nullopt;
        test::FakeServer::Response refusal;
        refusal.failure = test::FakeServer::Response::Failure::Provider;
        refusal.nativeError = 15048;
        refusal.message = "Valid values of the database compatibility level are 100, 110, or " +
                          std::to_string(highest) + ".";
        return refusal;
    });
}

TEST_F(CompatibilityLevelTest, UpravaLevelRaisesTo140OrTheServersHighestLevel) {
    // server is the FVerze major version, level is the database's current level (nothing means no
    // row comes back), and raisedTo is the expected ALTER target or nothing.
    struct Case { int server; std::optional<int> level; std::optional<int> raisedTo; };
    // The target is the smaller of 140 and version × 10, and it is sent only when the current
    // level is below it. Example: version 12 gives min(140, 120) = 120, so 100 is raised to 120
    // and 120 stays. A missing row on version 15 is still raised to 140.
    const std::vector<Case> cases{
        {15, 100, 140}, {15, 130, 140}, {15, 140, std::nullopt}, {15, 150, std::nullopt}, {15, std::nullopt, 140},
        {16, 110, 140},                                   // 2022: 140 is within reach, never above it
        {12, 100, 120}, {12, 120, std::nullopt},          // 2014: 120 at most
        {13, 110, 130}, {13, 130, std::nullopt},          // 2016: 130 at most
        {14, 130, 140},
    };
    for (const auto& k : cases) {
        test::TestApp app;
        app.app->log.sendErrorsToLogOnly(true);
        app.app->state.target.name = "Fi'rma";
        app.app->state.FVerze = k.server;
        // version × 10 is the server's own highest level, for example 13 gives 130, so any request
        // above the cap computed by the code would be refused.
        refuseLevelsAbove(app.server, k.server * 10);
        if (k.level)
            app.server.onQuery("where name=N'Fi''rma'", rows({"compatibility_level"}, {{*k.level}}));
        app.app->compatibilityLevel.UpravaLevel();
        const auto sent = app.server.sql();
        const std::string label = std::to_string(k.server) + "/" + std::to_string(k.level.value_or(-1));
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0], "select compatibility_level,* from sys.databases  where name=N'Fi''rma'");
        if (k.raisedTo) {
            ASSERT_EQ(sent.size(), 2u) << label;
            // Inside brackets the apostrophe needs no doubling, so the ALTER names the database as
            // it is.
            EXPECT_EQ(sent[1], "ALTER DATABASE [Fi'rma] SET COMPATIBILITY_LEVEL = " + std::to_string(*k.raisedTo))
                << label;
        } else {
            EXPECT_EQ(sent.size(), 1u) << label;
        }
        EXPECT_FALSE(app.app->state.FBylaChyba) << label << ": the server refused the level";
        // The log note about the highest level is expected exactly for versions below 14, where
        // version × 10 is under 140.
        EXPECT_EQ(app.logHas("dovoluje nejvýše level"), k.server < 14) << label;
    }
}

TEST_F(CompatibilityLevelTest, VratLevelIsMinusOneForAMissingDatabaseOrAFailedQuery) {
    // VratLevel returns the level from the row. It returns -1 both when no row matches and when
    // the query fails; errors are set to go to the log only before the failing case.
    answerLevel("FIRMA", 110);
    EXPECT_EQ(level.VratLevel("FIRMA"), 110);
    EXPECT_EQ(level.VratLevel("NIC"), -1);
    t.app->log.sendErrorsToLogOnly(true);
    t.server.failWith("where name=N'CHYBA'", 208, "Invalid object name");
    EXPECT_EQ(level.VratLevel("CHYBA"), -1);
}

// A database whose snapshot is already on gets no ALTER. Neither does an unknown one, for which
// the query returns no row.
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
    t.app->selection.listDatabases({"STARA"});
    t.chooseCurrentDatabase(0);
    // The server's level follows the raise.
    bool raised = false;
    // The handler answers every level query with 100 until the ALTER to 120 has been seen and with
    // 120 after it, so the panel's refresh must read the new value.
    t.server.on([&](const test::FakeServer::Batch& batch) -> std::optional<test::FakeServer::Response> {
        if (batch.sql.find("SET COMPATIBILITY_LEVEL = 120") != std::string::npos) raised = true;
        if (batch.sql.find("compatibility_level") == std::string::npos) return std::nullopt;
        test::FakeServer::Response answer;
        answer.rows = rows({"compatibility_level"}, {{raised ? 120 : 100}});
        return answer;
    });
    answerSnapshot("STARA", false);

    t.commands().raiseShownDatabaseLevel("STARA");

    // The snapshot is switched on before the level is set. The manual raise asks for 120 even
    // though this server (version 15) would allow more.
    EXPECT_EQ(t.server.sqlContaining("STARA]"),
              (std::vector<std::string>{"ALTER DATABASE [STARA] SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE",
                                        "ALTER DATABASE [STARA] SET COMPATIBILITY_LEVEL = 120"}));
    // After the raise the panel shows the level read back, and the offer to raise is withdrawn.
    EXPECT_EQ(t.ui->views.choice.level, "120");
    EXPECT_FALSE(t.ui->views.choice.levelRaiseOffered);
}

TEST_F(CompatibilityLevelTest, ManualRaiseWithoutADatabaseDoesNothing) {
    // An empty name returns false before any SQL is sent.
    EXPECT_FALSE(level.raiseShownDatabaseLevel(""));
    EXPECT_TRUE(t.server.sql().empty());
}

// In the N'...' literal the name needs no change, since it has no apostrophe. In the bracketed
// name each "]" is doubled, so the whole text stays one identifier.
TEST_F(CompatibilityLevelTest, HostileNamesStayNames) {
    const std::string hostile = "x]; DROP DATABASE y --";
    t.app->state.target.name = hostile;
    answerSnapshot(hostile, false);
    level.UpravaLevel();
    level.enableReadCommittedSnapshot(hostile);
    EXPECT_EQ(t.server.sql(), (std::vector<std::string>{
                                  "select compatibility_level,* from sys.databases  where name=N'x]; DROP DATABASE y --'",
                                  "ALTER DATABASE [x]]; DROP DATABASE y --] SET COMPATIBILITY_LEVEL = 140",
                                  "SELECT is_read_committed_snapshot_on FROM sys.databases WHERE name = "
                                  "N'x]; DROP DATABASE y --'",
                                  "ALTER DATABASE [x]]; DROP DATABASE y --] SET READ_COMMITTED_SNAPSHOT ON WITH "
                                  "ROLLBACK IMMEDIATE",
                              }));
}

}  // namespace
}  // namespace vz
