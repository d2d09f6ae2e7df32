/*
 * Tests ConnectedUsers, which reads sessions with "exec sp_who2" and finds its own session with
 * "select @@SPID" (55 in the fixture). It decides whether other users hold a database, builds a
 * filter over the planned databases, and fills the DBG_WHO2 grid. From that grid it kills selected
 * sessions or sends network messages to their computers. The tests script sp_who2 rows, with SPIDs
 * padded by spaces, and check the kill statements, the messages sent by the fake OS, the grid and
 * the log.
 */
#include <gtest/gtest.h>

#include "admin/connected_users.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

// Builds a result with sp_who2's column names in its order, for rows given as plain values.
db::ResultSet who2(const std::vector<std::vector<db::Value>>& sessions) {
    return test::rows({"SPID", "Status", "Login", "HostName", "BlkBy", "DBName", "Command", "ProgramName"}, sessions);
}

// 12 is a system session and 55 is this program's own. 61 uses the database name in other letter
// case, and 70 is in another database.
db::ResultSet fourSessions() {
    return who2({{"12   ", "sleeping", "sa", "SRV", "", "FIRMA", "", "system"},
                 {"55   ", "runnable", "sa", "PC01", "", "FIRMA", "", "installer"},
                 {"61   ", "sleeping", "jan", "PC07", "", "firma", "", "ZEMO"},
                 {"70   ", "sleeping", "eva", "PC09", "", "JINA", "", "ZEMO"}});
}

class ConnectedUsersTest : public ::testing::Test {
protected:
    void SetUp() override { t.server.onQuery("select @@SPID", test::rows({"spid"}, {{55}})); }
    ConnectedUsers& users() { return t.app->connectedUsers; }
    test::TestApp t;
};

TEST_F(ConnectedUsersTest, OtherSessionsIgnoreSystemSessionsAndOurOwnAndLetterCase) {
    struct Case {
        std::vector<std::vector<db::Value>> sessions;
        std::string database;
        bool expected;
    };
    // The first case's 12 is ignored even with an empty program name, and 55 as our own SPID. The
    // second case matches "firma" to "FIRMA" regardless of case.
    const std::vector<Case> cases{
        {{{"12   ", "", "sa", "SRV", "", "FIRMA", "", ""}, {"55   ", "", "sa", "PC01", "", "FIRMA", "", ""}}, "FIRMA", false},
        {{{"61   ", "", "jan", "PC07", "", "firma", "", ""}}, "FIRMA", true},
        {{{"70   ", "", "eva", "PC09", "", "JINA", "", ""}}, "FIRMA", false},
        {{}, "FIRMA", false},
    };
    for (const auto& c : cases) {
        test::TestApp app;
        app.server.onQuery("select @@SPID", test::rows({"spid"}, {{55}}));
        app.server.onQuery("exec sp_who2", who2(c.sessions));
        EXPECT_EQ(app.app->connectedUsers.existPripojeniUzivatele(c.database), c.expected) << c.sessions.size();
        // The session queries are expected to run in master.
        EXPECT_EQ(app.server.batches().back().database, "master");
    }
}

TEST_F(ConnectedUsersTest, FilterTextOfTheChosenDatabases) {
    t.app->plan.databases = {"A", "B"};
    // Each planned name becomes one "(dbname = N'...')" term with apostrophes doubled, joined by "
    // or ". An empty plan gives an empty string, not an empty filter.
    EXPECT_EQ(users().VratF(), "(dbname = N'A') or (dbname = N'B')");
    t.app->plan.databases = {"O'Neil"};
    EXPECT_EQ(users().VratF(), "(dbname = N'O''Neil')");
    t.app->plan.databases = {};
    EXPECT_EQ(users().VratF(), "");
}

TEST_F(ConnectedUsersTest, ThePageShowsTheSessionsOfTheChosenDatabasesOnly) {
    t.server.onQuery("exec sp_who2", fourSessions());
    t.app->plan.databases = {"FIRMA"};
    t.ui->views.pages.show(Page::users);
    // Only the FIRMA plan is shown. 12, 55 and 61 match without regard to case and 70 does not, so
    // the grid has three rows and, unlike existPripojeniUzivatele, keeps the system and own
    // sessions.
    users().prepareUsersPage();
    EXPECT_EQ(t.ui->views.users.next, UsersPageNext::run);
    // Only four columns appear, in the order ProgramName, HostName, Login, SPID.
    EXPECT_EQ(t.ui->gridColumns("DBG_WHO2"), (std::vector<std::string>{"ProgramName", "HostName", "Login", "SPID"}));
    const auto rows = t.ui->gridRows("DBG_WHO2");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"ZEMO", "PC07", "jan", "61   "}));

    // Coming from the start page shows the same page but sends its next step back to the start
    // page instead of to the run.
    t.app->pages.showUsersFromZemoStart();
    EXPECT_EQ(t.ui->views.pages.current(), Page::users);
    EXPECT_EQ(t.ui->views.users.next, UsersPageNext::zemoStartPage);
}

TEST_F(ConnectedUsersTest, EndingSelectedSessionsKillsNumbersOnlyTellsTheComputersAndRefreshes) {
    t.server.onQuery("exec sp_who2",
                     who2({{"61   ", "", "jan", "PC07", "", "FIRMA", "", "ZEMO"},
                           {"1;shutdown", "", "x", "PC66", "", "FIRMA", "", "ZEMO"},
                           {"62   ", "", "eva", "PC09", "", "FIRMA", "", "ZEMO"}}));
    t.app->plan.databases = {"FIRMA"};
    t.app->state.target.name = "FIRMA";
    users().prepareUsersPage();
    // Rows are selected in the order 2, 1, 0. The "1;shutdown" row is not a whole number, so it is
    // skipped without a kill or a message, and the others are killed in selection order: 62, then
    // 61.
    t.ui->selectGridRows("DBG_WHO2", {2, 1, 0});
    users().endSelectedSessions();

    EXPECT_EQ(t.server.sqlContaining("kill"), (std::vector<std::string>{"kill 62", "kill 61"}));
    ASSERT_EQ(t.os.networkMessagesSent.size(), 2u);
    EXPECT_EQ(t.os.networkMessagesSent[0].first, "PC09");
    EXPECT_EQ(t.os.networkMessagesSent[0].second,
              "Byl jste odpojen od databáze (FIRMA).Provádí se instalace nové verze.Ukončete zemo,protože "
              "následující operace se neprovedou");
    // The platform could not deliver it: the log keeps the message and nobody is asked anything.
    EXPECT_TRUE(t.logHas("PC09"));
    EXPECT_TRUE(t.ui->messages.empty());
    // The list is read once for the page and once more after the kills to refresh it.
    EXPECT_EQ(t.server.countContaining("exec sp_who2"), 2);
}

TEST_F(ConnectedUsersTest, MessagesGoToTheSelectedComputersOnly) {
    t.server.onQuery("exec sp_who2", fourSessions());
    users().prepareUsersPage();
    // With nothing selected, no message is sent.
    users().sendMessageToUsers();
    EXPECT_TRUE(t.os.networkMessagesSent.empty());

    t.ui->selectGridRows("DBG_WHO2", {2});
    users().sendMessageToUsers();
    ASSERT_EQ(t.os.networkMessagesSent.size(), 1u);
    // The text has empty parentheses because no target name was set in this test.
    EXPECT_EQ(t.os.networkMessagesSent[0],
              std::make_pair(std::string("PC07"),
                             std::string("Odpojte se od databáze ().Bude se provádět instalace nové verze.Ukončete "
                                         "zemo,protože následující operace se neprovedou")));
    EXPECT_EQ(t.server.countContaining("kill"), 0);
}

TEST_F(ConnectedUsersTest, UnattendedEndOfSessionsTakesEveryShownRow) {
    t.server.onQuery("exec sp_who2", fourSessions());
    t.app->plan.databases = {"JINA"};
    users().ukoncitVsechnyUzivatele();
    // Only the JINA session is shown, so only 70 is killed. The FIRMA sessions, including our own
    // 55, are left alone.
    EXPECT_EQ(t.server.sqlContaining("kill"), (std::vector<std::string>{"kill 70"}));
}

TEST(SessionNumber, WholeNumbersOnly) {
    // Spaces around the digits are trimmed. Inner spaces, a sign, an empty text or trailing
    // characters give no number.
    EXPECT_EQ(sessionNumber("53   "), 53);
    EXPECT_EQ(sessionNumber(" 7"), 7);
    EXPECT_FALSE(sessionNumber("5 3"));
    EXPECT_FALSE(sessionNumber("-5"));
    EXPECT_FALSE(sessionNumber(""));
    EXPECT_FALSE(sessionNumber("53;drop"));
}

}  // namespace
}  // namespace vz
