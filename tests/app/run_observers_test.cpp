#include <gtest/gtest.h>

#include "fakes/recording_observer.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

// A whole unattended run: every phase line of the log and every position of the bar is what
// the run told its observers, in the same order.
TEST(RunObservers, EveryObserverIsToldTheSameRunInOrder) {
    test::TestApp t(false);
    t.writeIni(test::kUnattendedIni);
    test::scriptUnattendedRun(t.server);
    test::RecordingObserver recorder;
    t.app->progress.observe(recorder);
    t.app->startup.initialize({"/AUTO"}, "DATECOMPILE:202412130900");
    t.app->startup.postUnattendedStart();
    ASSERT_EQ(t.ui->runPosted(), 1);

    std::vector<std::string> told;
    for (const auto& event : recorder.phases)
        told.push_back((event.started ? std::string("Z") : std::string(1, event.phase.endMark())) + "-" +
                       event.phase.name());
    std::vector<std::string> logged;
    for (const auto& line : t.logLines())
        if (line.size() > 2 && line[1] == '-' && (line[0] == 'Z' || line[0] == 'K' || line[0] == 'k'))
            logged.push_back(line);
    EXPECT_EQ(told, logged);
    ASSERT_FALSE(recorder.positions.empty());
    EXPECT_EQ(recorder.positions, t.ui->views.run.positions);
    EXPECT_EQ(recorder.positions.back(), 100);
}

}  // namespace
}  // namespace vz
