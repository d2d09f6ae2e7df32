#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/test_app.h"
#include "run/run_stop.h"

namespace vz {
namespace {

// Wherever an error stops the run: the log first, then the step's clean-up, then the default
// cursor and the box, and the run's exit status for an error.
TEST(RunStop, LogsCleansUpThenTellsTheOperator) {
    test::TestApp t;
    t.ui->setCursor(Ui::Cursor::Wait);
    bool loggedBeforeCleanUp = false;
    std::size_t boxesAtCleanUp = 1;
    const Outcome outcome = RunStop(t.app->log, t.app->window, t.app->person)(
        std::runtime_error("Spojení se serverem bylo přerušeno"), [&] {
            loggedBeforeCleanUp = t.logHas("Spojení se serverem bylo přerušeno");
            boxesAtCleanUp = t.ui->messages.size();
        });

    EXPECT_TRUE(loggedBeforeCleanUp);
    EXPECT_EQ(boxesAtCleanUp, 0u);
    EXPECT_EQ(t.ui->cursor, Ui::Cursor::Default);
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].caption, kApplicationTitle);
    EXPECT_EQ(t.ui->messages[0].text, "Spojení se serverem bylo přerušeno");
    EXPECT_TRUE(outcome.isStopped());
    EXPECT_EQ(outcome.cause, Outcome::Cause::Error);
    EXPECT_EQ(outcome.reason, "Spojení se serverem bylo přerušeno");
    EXPECT_EQ(outcome.exitStatus(), ExitRunFailed);
}

}  // namespace
}  // namespace vz
