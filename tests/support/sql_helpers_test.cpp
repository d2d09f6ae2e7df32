/*
 * Drives the SQL helpers against a fake server and checks, for each kind of failure, the message
 * box, the log line, whether an error is thrown and whether the connection still works afterwards.
 * Further checks cover trace lines, errors sent only to the log, single-value reads, the
 * slow-statement mark, releasing results and quoting. Each case builds a new TestApp, so boxes,
 * log lines and server scripts never carry over between cases. failNext arms one failure for the
 * first matching batch, so the follow-up statement of each case runs normally.
 */
#include <gtest/gtest.h>

#include <regex>

#include "fakes/test_app.h"

namespace vz {
namespace {

using test::FakeServer;

// Time passes only while the server works on a statement.
struct ElapsedClock {
    // The base is fixed when the object is built; the clock never reads real time again, so each
    // statement's measured duration is exactly what the server handler adds.
    std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();
    std::chrono::seconds elapsed{0};
    // The returned Clock captures this, so the ElapsedClock must outlive the helper it is given
    // to.
    Clock clock() {
        return [this] { return base + elapsed; };
    }
};

// NotAnError stands for a server layer that throws a value that is no exception type at all.
enum class Kind { Layer, Provider, Timeout, Other, NotAnError };

// Every arm is limited to one matching batch (the final 1), so the statement after the failure
// goes through.
void failNext(FakeServer& server, const std::string& fragment, Kind kind) {
    switch (kind) {
        case Kind::Layer: server.failLayer(fragment, "vrstva", 1); break;
        case Kind::Provider: server.failWith(fragment, 208, "Invalid object name 'x'.", 1); break;
        case Kind::Timeout:
            // Timeout has no helper of its own, so a handler builds the Timeout response; batches
            // without the fragment get nullopt and are answered as usual.
            server.on([fragment](const FakeServer::Batch& b) -> std::optional<FakeServer::Response> {
                if (b.sql.find(fragment) == std::string::npos) return std::nullopt;
                FakeServer::Response r;
                r.failure = FakeServer::Response::Failure::Timeout;
                r.message = "Query timeout expired";
                return r;
            }, 1);
            break;
        case Kind::Other: server.failOther(fragment, "jina", 1); break;
        case Kind::NotAnError:
            server.on([fragment](const FakeServer::Batch& b) -> std::optional<FakeServer::Response> {
                // Throwing an int exercises the helpers' catch-all path rather than their handling
                // of exceptions.
                if (b.sql.find(fragment) != std::string::npos) throw 42;
                return std::nullopt;
            }, 1);
            break;
    }
}

// title and text are the expected caption and text of the single box; raises says the helper
// throws DataAccessError instead of returning an empty answer.
struct FailureCase {
    Kind kind;
    std::string title, text;
    bool raises;
};

const std::string kStatement = "select x\nfrom y";   // quoted in reports with CR LF line ends

// _SQLOpen returns null for every kind except NotAnError, which throws. Layer and NotAnError use
// the shorter caption, with the statement unquoted.
TEST(SqlHelpers, SqlOpenReportsEachKindOfFailure) {
    const std::vector<FailureCase> cases{
        {Kind::Layer, "Chyba u SQL příkazu ", "Chyba u SQL příkazu select x\r\nfrom y\r\n vrstva", false},
        {Kind::Provider, "Chyba sql příkazu ",
         "Chyba sql příkazu \"select x\r\nfrom y\r\nDatabaseFIRMA Invalid object name 'x'.", false},
        {Kind::Timeout, "Chyba sql příkazu ", "Chyba sql příkazu \"select x\r\nfrom y\r\nDatabaseFIRMA Query timeout expired",
         false},
        {Kind::Other, "Chyba sql příkazu ", "Chyba sql příkazu \"select x\r\nfrom y\r\nDatabaseFIRMA jina", false},
        {Kind::NotAnError, "Chyba u SQL příkazu ", "Chyba u SQL příkazu select x\r\nfrom y\r\n", true},
    };
    for (const auto& k : cases) {
        test::TestApp t;
        failNext(t.server, "select x", k.kind);
        std::unique_ptr<db::ResultSet> result;
        if (k.raises) {
            try {
                t.app->sql._SQLOpen(*t.app->state.target.ADC_data, kStatement);
                ADD_FAILURE() << "no error raised";
            } catch (const db::DataAccessError& e) {
                EXPECT_STREQ(e.what(), "Chyba u příkazu sql");
            }
        } else {
            result = t.app->sql._SQLOpen(*t.app->state.target.ADC_data, kStatement);
            EXPECT_EQ(result, nullptr);
        }
        // Exactly one box per failure, and the log line repeats its caption and text.
        ASSERT_EQ(t.ui->messages.size(), 1u) << k.text;
        EXPECT_EQ(t.ui->messages[0].caption, k.title);
        EXPECT_EQ(t.ui->messages[0].text, k.text);
        EXPECT_TRUE(t.logHas("Zpráva \"" + k.title + "\": " + k.text));
        // The connection stays usable.
        EXPECT_TRUE(t.app->state.target.ADC_data->connected());
        // 0 here rather than the -1 a failed read returns shows the connection still carries
        // statements.
        EXPECT_EQ(t.app->sql._SQLInt(*t.app->state.target.ADC_data, "select 1"), 0);
    }
}

// _SQLExec returns false for Layer, Provider and Timeout. Other and NotAnError both throw, and
// their text ends at the slash with no server message.
TEST(SqlHelpers, SqlExecReportsEachKindOfFailure) {
    const std::vector<FailureCase> cases{
        {Kind::Layer, "Chyba u SQL prikazu", "Chyba u SQL prikazu select x\r\nfrom y\r\n / vrstva", false},
        {Kind::Provider, "Chyba u SQL prikazu  AA ",
         "Neznama chyba u SQL prikazu select x\r\nfrom y\r\n/Invalid object name 'x'.", false},
        {Kind::Timeout, "Chyba u SQL prikazu  AA ", "Neznama chyba u SQL prikazu select x\r\nfrom y\r\n/Query timeout expired",
         false},
        {Kind::Other, "Chyba u SQL prikazu BB ", "Neznama chyba u SQL prikazu select x\r\nfrom y\r\n/", true},
        {Kind::NotAnError, "Chyba u SQL prikazu BB ", "Neznama chyba u SQL prikazu select x\r\nfrom y\r\n/", true},
    };
    for (const auto& k : cases) {
        test::TestApp t;
        failNext(t.server, "select x", k.kind);
        if (k.raises) {
            try {
                t.app->sql._SQLExec(*t.app->state.target.ADC_data, kStatement);
                ADD_FAILURE() << "no error raised";
            } catch (const db::DataAccessError& e) {
                EXPECT_STREQ(e.what(), "Chyba u prikazu sql");
            }
        } else {
            EXPECT_FALSE(t.app->sql._SQLExec(*t.app->state.target.ADC_data, kStatement));
        }
        ASSERT_EQ(t.ui->messages.size(), 1u) << k.text;
        EXPECT_EQ(t.ui->messages[0].caption, k.title);
        EXPECT_EQ(t.ui->messages[0].text, k.text);
        EXPECT_TRUE(t.logHas("Zpráva \"" + k.title + "\": " + k.text));
        // A true result after the failure shows the same connection still runs statements.
        EXPECT_TRUE(t.app->sql._SQLExec(*t.app->state.target.ADC_data, "select 2"));
    }
}

// With Priorita=9 each statement gets a start line, a timeout line and an end line. The failed one
// gets an error line in place of its end line.
TEST(SqlHelpers, TraceLinesAroundSuccessAndFailure) {
    test::TestApp t;
    t.writeIni("[DEBUG]\nPriorita=9\n");
    // The 600 set here is the value the expected timeout lines show.
    t.app->state.target.ADC_data->setCommandTimeout(600);
    EXPECT_TRUE(t.app->sql._SQLExec(*t.app->state.target.ADC_data, "delete from a"));
    t.app->sql._SQLOpen(*t.app->state.target.ADC_data, "select b");
    // From here on failures only write to the log, which is why no box is expected at the end.
    t.app->log.sendErrorsToLogOnly(true);
    t.server.failWith("select c", 208, "chyba");
    EXPECT_EQ(t.app->sql._SQLOpen(*t.app->state.target.ADC_data, "select c"), nullptr);
    const std::vector<std::string> expected{
        "Zacatek prikazu delete from a", "ConnectionTimeaut je 600", "Konec prikazu delete from a",
        "Zacatek prikazu select b",      "ConnectionTimeaut je 600", "Konec prikazu select b",
        "Zacatek prikazu select c",      "ConnectionTimeaut je 600",
        "Chyba sql příkazu  Chyba sql příkazu \"select c",
    };
    auto lines = t.logLines();
    // The report quotes the statement with CR LF, which splits its log line.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    EXPECT_TRUE(t.ui->messages.empty());
}

// One time stamp in the whole file proves the failure was written as a single entry, even though
// its text spans lines.
TEST(SqlHelpers, ErrorsOnlyToTheLogWritesOneLineAndNoBox) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    t.server.failWith("select", 208, "Invalid object name 'x'.");
    // -1 is the integer read's answer for a failed statement.
    EXPECT_EQ(t.app->sql._SQLInt(*t.app->state.target.ADC_data, "select count(*) from x"), -1);
    // One written line, which holds the statement's own CR LF.
    const std::string text = t.logText();
    const std::regex stamp(R"(\d{1,2}\.\d{1,2}\.\d{4} \d{2}\.\d{2}\.\d{2}\.\d{3} )");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), stamp), std::sregex_iterator()), 1);
    EXPECT_NE(text.find(" Chyba sql příkazu  Chyba sql příkazu \"select count(*) from x\r\n"
                        "DatabaseFIRMA Invalid object name 'x'. \r\n"),
              std::string::npos);
    EXPECT_TRUE(t.ui->messages.empty());
}

// _SQLInt gives 0 for NULL or no rows and -1 on error. _SQLText gives an empty string for all
// three cases. Both take the first column of the first row, so the second row and column of
// "jmeno" are ignored.
TEST(SqlHelpers, ReadOneValue) {
    test::TestApp t;
    t.server.onQuery("count", test::rows({"n"}, {{7}}));
    t.server.onQuery("nic", test::rows({"n"}, {{nullptr}}));
    t.server.onQuery("prazdna", test::rows({"n"}, {}));
    t.server.onQuery("jmeno", test::rows({"n", "m"}, {{"Dvořák", 1}, {"b", 2}}));
    t.server.failWith("spatne", 208, "chyba");
    auto& data = *t.app->state.target.ADC_data;
    Ui::Cursor during = Ui::Cursor::Default;
    // Registered last, this handler only records the cursor during each batch; its nullopt leaves
    // the answer to the scripted responses.
    t.server.on([&](const test::FakeServer::Batch&) -> std::optional<test::FakeServer::Response> {
        during = t.ui->cursor;
        return std::nullopt;
    });

    EXPECT_EQ(t.app->sql._SQLInt(data, "select count"), 7);
    EXPECT_EQ(t.app->sql._SQLInt(data, "select nic"), 0);
    EXPECT_EQ(t.app->sql._SQLInt(data, "select prazdna"), 0);
    EXPECT_EQ(t.app->sql._SQLText(data, "select jmeno"), "Dvořák");
    EXPECT_EQ(t.app->sql._SQLText(data, "select nic"), "");
    EXPECT_EQ(t.app->sql._SQLText(data, "select prazdna"), "");
    EXPECT_EQ(t.app->sql._SQLText(data, "select spatne"), "");
    EXPECT_EQ(t.app->sql._SQLInt(data, "select spatne"), -1);
    // Two boxes, one each from the failed text read and the failed integer read of "spatne"; the
    // empty and NULL results show none.
    EXPECT_EQ(t.ui->messages.size(), 2u);

    // Starting from Wait shows the helper restores the cursor it found, not Default.
    t.ui->cursor = Ui::Cursor::Wait;
    t.app->sql._SQLText(data, "select x");
    EXPECT_EQ(during, Ui::Cursor::SqlWait);
    EXPECT_EQ(t.ui->cursor, Ui::Cursor::Wait);
}

TEST(SqlHelpers, SlowQueryIsMarkedAfterMoreThanThirtySeconds) {
    // 31 seconds writes the mark and 30 does not, so the limit is strictly more than thirty
    // seconds.
    for (const int seconds : {31, 30}) {
        test::TestApp t;
        ElapsedClock time;
        t.app->sql.setClock(time.clock());
        t.server.on([&](const test::FakeServer::Batch&) -> std::optional<test::FakeServer::Response> {
            // Each batch advances the clock by the case's seconds, so that is the statement's
            // measured duration.
            time.elapsed += std::chrono::seconds(seconds);
            return std::nullopt;
        });
        const std::string statement = "select Příjmení, Jméno, Obec from T_OSOBY where x = 1";
        ASSERT_NE(t.app->sql._SQLOpen(*t.app->state.target.ADC_data, statement), nullptr);
        // Tracing is off: the mark is written all the same, with the first 30 characters.
        const std::vector<std::string> expected =
            seconds == 31 ? std::vector<std::string>{"Čas 31 pro SQL příkaz select Příjmení, Jméno, Obec f"}
                          : std::vector<std::string>{};
        EXPECT_EQ(t.logLines(), expected) << seconds;
    }
}

// Nuluj leaves an empty pointer empty, and on a held result releases it and sets it to null.
TEST(SqlHelpers, NulujReleasesAndClears) {
    test::TestApp t;
    std::unique_ptr<db::ResultSet> none;
    Nuluj(none);
    EXPECT_EQ(none, nullptr);
    auto result = t.app->sql._SQLOpen(*t.app->state.target.ADC_data, "select 1");
    ASSERT_NE(result, nullptr);
    Nuluj(result);
    EXPECT_EQ(result, nullptr);
}

// quoteLiteral doubles each single quote and prefixes N, keeps non-ASCII letters unchanged, and
// gives N'' for an empty string. quoteIdentifier wraps the name in brackets and doubles each
// closing bracket.
TEST(SqlHelpers, QuotingOfLiteralsAndNames) {
    EXPECT_EQ(quoteLiteral("O'Brien"), "N'O''Brien'");
    EXPECT_EQ(quoteLiteral(""), "N''");
    EXPECT_EQ(quoteLiteral("Žluťoučký kůň"), "N'Žluťoučký kůň'");
    EXPECT_EQ(quoteIdentifier("a]b"), "[a]]b]");
}

}  // namespace
}  // namespace vz
