#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "db/transaction.h"
#include "fakes/test_app.h"
#include "support/lock_conflict_retry.h"

namespace vz {
namespace {

using Fault = test::FakeServer::Fault;
using std::chrono::milliseconds;

// The three ways a statement goes to the server, each with its answer of success.
struct Sender {
    const char* name;
    std::function<bool(test::TestApp&, db::Connection&, const std::string&)> send;
};

const std::vector<Sender> kSenders = {
    {"_SQLOpen", [](test::TestApp& t, db::Connection& c, const std::string& s) { return t.app->sql._SQLOpen(c, s) != nullptr; }},
    {"_SQLExec", [](test::TestApp& t, db::Connection& c, const std::string& s) { return t.app->sql._SQLExec(c, s); }},
    {"_updateSqlWorkI",
     [](test::TestApp& t, db::Connection& c, const std::string& s) { return t.app->exec._updateSqlWorkI(c, s); }},
};

// What the run is told of statements, and the pauses nobody waited for.
struct Told {
    std::vector<StatementFailure> failures;
    int successes = 0;
    std::vector<milliseconds> pauses;

    explicit Told(test::TestApp& t) {
        const auto observe = [this](bool ok, const StatementFailure& f) { ok ? void(++successes) : failures.push_back(f); };
        t.app->sql.setOutcomeObserver(observe);
        t.app->exec.setOutcomeObserver(observe);
        const auto sleep = [this](milliseconds pause) { pauses.push_back(pause); };
        t.app->sql.setSleeper(sleep);
        t.app->exec.setSleeper(sleep);
    }
};

const char kUpdate[] = "update C0001 set KOD = 'A'";

// A deadlock victim or an expired lock request is sent again after 250, 500 and 1000 ms, each
// retry logged; it counts as one failed statement only when the fourth refusal comes.
TEST(StatementOutcomes, ALockConflictIsSentAgainAfterGrowingPausesAndFailsOnlyWhenItLasts) {
    struct Case {
        long error;
        int refusals;
        bool succeeds;
        std::vector<milliseconds> pauses;
    };
    const std::vector<Case> cases = {
        {1205, 2, true, {milliseconds(250), milliseconds(500)}},
        {1222, 1, true, {milliseconds(250)}},
        {1205, 4, false, {milliseconds(250), milliseconds(500), milliseconds(1000)}},
    };
    for (const Sender& sender : kSenders)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sender.name) + " error " + std::to_string(c.error) + " refused " +
                         std::to_string(c.refusals));
            test::TestApp t;
            t.app->log.sendErrorsToLogOnly(true);
            Told told(t);
            t.server.failWith(kUpdate, c.error, "Transaction was deadlocked", c.refusals);

            EXPECT_EQ(sender.send(t, *t.app->state.target.ADC_data, kUpdate), c.succeeds);
            t.app->calls.drain();
            EXPECT_EQ(t.server.countContaining(kUpdate), std::min(c.refusals, kLockConflictRetries) + 1);
            EXPECT_EQ(told.pauses, c.pauses);
            EXPECT_EQ(told.failures.size(), c.succeeds ? 0u : 1u);
            if (!c.succeeds) {
                EXPECT_EQ(told.failures.front().errorNumber, c.error);
            }
            EXPECT_TRUE(t.logHas("Příkaz SQL se zopakuje za 250 ms (pokus 1 z 3), server ho odmítl chybou " +
                                 std::to_string(c.error) + ": " + kUpdate))
                << t.logText();
            EXPECT_EQ(t.logHas("se zopakuje za 1000 ms (pokus 3 z 3)"), c.pauses.size() == 3);
        }
}

// Inside a transaction the server has already rolled back the deadlock victim's work: the
// statement alone is not sent again, and other errors never are.
TEST(StatementOutcomes, NoStatementIsRepeatedAloneInsideATransactionOrForAnotherError) {
    for (const Sender& sender : kSenders) {
        SCOPED_TRACE(sender.name);
        test::TestApp t;
        t.app->log.sendErrorsToLogOnly(true);
        Told told(t);
        t.server.failWith(kUpdate, 1205, "Transaction was deadlocked", 1);
        t.server.failWith("select 1", 2627, "Violation of PRIMARY KEY constraint", 1);
        db::Connection& data = *t.app->state.target.ADC_data;
        {
            db::Transaction transaction(data);
            EXPECT_FALSE(sender.send(t, data, kUpdate));
        }
        EXPECT_FALSE(sender.send(t, data, "select 1"));
        t.app->calls.drain();
        EXPECT_EQ(t.server.countContaining(kUpdate), 1);
        EXPECT_EQ(t.server.countContaining("select 1"), 1);
        EXPECT_TRUE(told.pauses.empty());
        ASSERT_EQ(told.failures.size(), 2u);
        EXPECT_EQ(told.failures[1].errorNumber, 2627);
    }
}

// A read that fails is a failed statement of the run, though its caller still gets the empty
// answer.
TEST(StatementOutcomes, AFailedReadIsToldAsAFailedStatement) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    const long long before = t.app->progress.failedStatements();
    t.server.failWith("select max(verze)", 208, "Invalid object name 'T09Verze'.");
    EXPECT_EQ(t.app->sql._SQLInt(*t.app->state.target.ADC_data, "select max(verze) from T09Verze"), -1);
    EXPECT_EQ(t.app->progress.failedStatements(), before + 1);   // as the composition root wires it
    Told told(t);
    EXPECT_EQ(t.app->sql._SQLInt(*t.app->state.target.ADC_data, "select max(verze) from T09Verze"), -1);
    EXPECT_EQ(t.app->sql._SQLText(*t.app->state.target.ADC_data, "select max(verze) from T09Verze"), "");
    EXPECT_EQ(t.app->sql._SQLInt(*t.app->state.target.ADC_data, "select 0"), 0);
    ASSERT_EQ(told.failures.size(), 2u);
    EXPECT_EQ(told.failures.front().errorNumber, 208);
    EXPECT_EQ(told.failures.front().firstLine, "select max(verze) from T09Verze");
}

// A lost connection is no empty answer: it is told as a failed statement, thrown on with the
// statement it happened at, and nothing more reaches the server on that connection; a
// connection opened again is a new session.
TEST(StatementOutcomes, ALostConnectionIsThrownOnAndTheDeadConnectionSendsNothing) {
    for (const Sender& sender : kSenders) {
        SCOPED_TRACE(sender.name);
        test::TestApp t;
        Told told(t);
        t.server.faultAt(kUpdate, Fault::cut);
        db::Connection& data = *t.app->state.target.ADC_data;
        try {
            sender.send(t, data, kUpdate);
            ADD_FAILURE() << "no lost connection";
        } catch (const db::ConnectionLostError& e) {
            EXPECT_EQ(e.statement(), kUpdate);
            EXPECT_EQ(e.errors().front().sqlState, "08S01");
        }
        t.app->calls.drain();
        ASSERT_EQ(told.failures.size(), 1u);
        EXPECT_TRUE(t.ui->messages.empty());   // the run's stop tells it, not a box of the helper
        EXPECT_THROW(sender.send(t, data, "select 1"), db::ConnectionLostError);
        EXPECT_EQ(t.server.sentToDeadConnections(), std::vector<std::string>{"select 1"});
        EXPECT_EQ(t.server.countContaining("select 1"), 0);

        data.close();
        data.open();
        EXPECT_TRUE(sender.send(t, data, "select 1"));
    }
}

// What the data-access layer calls a lost connection, from the records a driver gives.
TEST(StatementOutcomes, TheRecordsOfALostConnectionAndOfALockConflict) {
    struct Case {
        db::ProviderErrorInfo record;
        bool lost;
        bool conflict;
    };
    const std::vector<Case> cases = {
        {{"Communication link failure", 10054, "08S01", 0}, true, false},
        {{"Connection is not open", 0, "08003", 0}, true, false},
        {{"Connection failure during transaction", 0, "08007", 0}, true, false},
        {{"A severe error occurred on the current command.", 0, "HY000", 20}, true, false},
        {{"Warning: Fatal error 823 occurred", 823, "HY000", 24}, true, false},
        {{"Login failed", 18456, "28000", 14}, false, false},
        {{"deadlocked", 1205, "40001", 13}, false, true},
        {{"Lock request time out period exceeded.", 1222, "HY000", 16}, false, true},
        {{"Invalid object name", 208, "42S02", 16}, false, false},
        {{"Query timeout expired", 0, "HYT00", 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.description);
        EXPECT_EQ(db::connectionLost({c.record}), c.lost);
        EXPECT_EQ(db::lockConflict({c.record}), c.conflict);
    }
}

}  // namespace
}  // namespace vz
