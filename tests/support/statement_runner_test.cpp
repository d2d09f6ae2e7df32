/*
 * Tests _updateSqlWorkI against a fake server and a settable clock: the trace lines it logs, the
 * timing mark for statements that run longer than 30 seconds, that statement text reaches the
 * server unchanged, and how each kind of failure is reported. Every case builds a fresh TestApp,
 * so no log, message or error flag carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include "fakes/test_app.h"

namespace vz {
namespace {

using test::FakeServer;

TEST(UpdateSqlWorkI, SuccessLinesAndTheThirtySecondMark) {
    // With 31 seconds the timing line must appear and with 30 it must not, so the mark is written
    // only when the duration is above 30 seconds.
    for (const int seconds : {31, 30}) {
        test::TestApp t;
        t.writeIni("[DEBUG]\nPriorita=9\n");
        const auto base = std::chrono::steady_clock::now();
        std::chrono::seconds elapsed{0};
        // The clock reads base plus elapsed, and the server handler below advances elapsed while
        // the batch runs, so the measured duration is exactly `seconds`.
        t.app->exec.setClock([&] { return base + elapsed; });
        t.server.on([&](const FakeServer::Batch&) -> std::optional<FakeServer::Response> {
            elapsed += std::chrono::seconds(seconds);
            return std::nullopt;
        });
        const std::string statement = "UPDATE T09VERZE SET PORADI = 2 WHERE ISNULL(PORADI,0) = 0 ";
        EXPECT_TRUE(t.app->exec._updateSqlWorkI(*t.app->state.target.ADC_data, statement));
        std::vector<std::string> expected{"Z TFrm_srvMain._updateSqlWorkI", "Zacatek prikazu je " + statement,
                                          "ConnectionTimeaut je 7000"};
        // The whole statement, with priority 0, before the closing lines.
        if (seconds == 31) expected.push_back("Čas 31 pro SQL příkaz " + statement);
        expected.push_back("Konec prikazu je " + statement);
        expected.push_back("K TFrm_srvMain._updateSqlWorkI");
        EXPECT_EQ(t.logLines(), expected) << seconds;
    }
}

TEST(UpdateSqlWorkI, MarkIsWrittenWithTracingOff) {
    test::TestApp t;
    const auto base = std::chrono::steady_clock::now();
    int calls = 0;
    // The first clock read, the start, gives base and every later read gives base plus 45 seconds,
    // so the measured duration is 45 without any server handler.
    t.app->exec.setClock([&] { return base + std::chrono::seconds(calls++ == 0 ? 0 : 45); });
    EXPECT_TRUE(t.app->exec._updateSqlWorkI(*t.app->state.target.ADC_data, "exec sp_x"));
    // No ini is written here, so no trace lines appear, yet the timing mark is still logged.
    EXPECT_EQ(t.logLines(), std::vector<std::string>{"Čas 45 pro SQL příkaz exec sp_x"});
}

TEST(UpdateSqlWorkI, ColonTextIsSentUnchanged) {
    test::TestApp t;
    // Colons inside a quoted literal, a :kod name, the 10:30 in a comment and the trailing CRLF
    // must all reach the server byte for byte, so the statement is not parsed for parameters.
    const std::string statement = "UPDATE C0000 SET TEXT = ':Jmeno' WHERE KOD = :kod -- 10:30\r\n";
    EXPECT_TRUE(t.app->exec._updateSqlWorkI(*t.app->state.target.ADC_data, statement));
    EXPECT_EQ(t.server.sql(), std::vector<std::string>{statement});
}

TEST(UpdateSqlWorkI, FailureIsReportedByKindAndLeavesOutTheClosingLines) {
    struct Case {
        std::function<void(FakeServer&)> fail;
        std::string text;
    };
    // A layer failure gives the "Chyba" text with " / " before the layer's message. A numbered
    // server error and any other failure give "Neznama chyba", and only the numbered error has its
    // message after the "/".
    const std::vector<Case> cases{
        {[](FakeServer& s) { s.failLayer("drop", "vrstva"); }, "Chyba u SQL prikazu drop view V1\r\n / vrstva"},
        {[](FakeServer& s) { s.failWith("drop", 3701, "Cannot drop the view 'V1'"); },
         "Neznama chyba u SQL prikazu drop view V1\r\n/Cannot drop the view 'V1'"},
        {[](FakeServer& s) { s.failOther("drop", "jina"); }, "Neznama chyba u SQL prikazu drop view V1\r\n/"},
        {[](FakeServer& s) {
             // A throw of a value that is not an exception must still be caught and reported as an
             // unknown error.
             s.on([](const FakeServer::Batch&) -> std::optional<FakeServer::Response> { throw 7; });
         },
         "Neznama chyba u SQL prikazu drop view V1\r\n/"},
    };
    for (const auto& k : cases) {
        test::TestApp t;
        t.writeIni("[DEBUG]\nPriorita=9\n");
        k.fail(t.server);
        EXPECT_FALSE(t.app->exec._updateSqlWorkI(*t.app->state.target.ADC_data, "drop view V1"));
        // Each failure shows exactly one message, sets FBylaChyba and echoes the message to the
        // log. The start lines are logged but the Konec and K lines are not, so a failure ends the
        // routine before its closing lines.
        ASSERT_EQ(t.ui->messages.size(), 1u);
        EXPECT_EQ(t.ui->messages[0].caption, "Chyba u SQL prikazu");
        EXPECT_EQ(t.ui->messages[0].text, k.text);
        EXPECT_TRUE(t.app->state.FBylaChyba);
        EXPECT_TRUE(t.logHas("Zacatek prikazu je drop view V1"));
        EXPECT_TRUE(t.logHas("ConnectionTimeaut je 7000"));
        EXPECT_TRUE(t.logHas("Zpráva \"Chyba u SQL prikazu\": " + k.text));
        EXPECT_FALSE(t.logHas("Konec prikazu je "));
        EXPECT_FALSE(t.logHas("K TFrm_srvMain._updateSqlWorkI"));
    }
}

}  // namespace
}  // namespace vz
