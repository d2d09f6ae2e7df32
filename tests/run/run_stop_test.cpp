#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/test_app.h"
#include "run/run_stop.h"

namespace vz {
namespace {

// Wherever an error stops the run: the step's clean-up, then the default cursor and the box,
// which the log holds once, and the run's exit status for an error.
TEST(RunStop, CleansUpThenTellsTheOperatorAndLogsTheReasonOnce) {
    test::TestApp t;
    t.ui->setCursor(Ui::Cursor::Wait);
    std::size_t boxesAtCleanUp = 1;
    const Outcome outcome = RunStop(t.app->log, t.app->window, t.app->person)(
        std::runtime_error("Spojení se serverem bylo přerušeno"), [&] { boxesAtCleanUp = t.ui->messages.size(); });

    EXPECT_EQ(boxesAtCleanUp, 0u);
    EXPECT_EQ(t.ui->cursor, Ui::Cursor::Default);
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].caption, kApplicationTitle);
    EXPECT_EQ(t.ui->messages[0].text, "Spojení se serverem bylo přerušeno");
    EXPECT_EQ(t.logCopies("Spojení se serverem bylo přerušeno"), 1);
    EXPECT_TRUE(outcome.isStopped());
    EXPECT_EQ(outcome.cause, Outcome::Cause::Error);
    EXPECT_EQ(outcome.reason, "Spojení se serverem bylo přerušeno");
    EXPECT_EQ(outcome.exitStatus(), ExitRunFailed);
}

// A clean-up that fails in its turn: the reason of the stop is still in the log.
TEST(RunStop, AFailedCleanUpKeepsTheReasonInTheLog) {
    test::TestApp t;
    EXPECT_THROW(RunStop(t.app->log, t.app->window, t.app->person)(std::runtime_error("Chyba tabulky T1"),
                                                                   [] { throw std::runtime_error("Zapnutí"); }),
                 std::runtime_error);
    EXPECT_EQ(t.logCopies("Chyba tabulky T1"), 1);
    EXPECT_TRUE(t.ui->messages.empty());
}

// A lost connection stops the run at once: no clean-up (its statements would go nowhere), and
// the reason says so with the statement's first line, for status 6.
TEST(RunStop, ALostConnectionStopsWithoutTheCleanUpAndNamesTheStatement) {
    test::TestApp t;
    bool cleanedUp = false;
    const db::ConnectionLostError lost("Communication link failure", {{"Communication link failure", 10054, "08S01"}},
                                       "\r\n  select * from Rei_UpdatePred where Verze>10\r\n order by Verze");
    const Outcome outcome = RunStop(t.app->log, t.app->window, t.app->person)(lost, [&] { cleanedUp = true; });
    EXPECT_FALSE(cleanedUp);
    EXPECT_EQ(outcome.cause, Outcome::Cause::ConnectionLost);
    EXPECT_EQ(outcome.reason, "spojení se serverem bylo přerušeno: select * from Rei_UpdatePred where Verze>10");
    EXPECT_EQ(outcome.exitStatus(), ExitRunFailed);
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text, outcome.reason);
}

}  // namespace
}  // namespace vz
