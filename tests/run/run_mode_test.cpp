#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_mode.h"

namespace vz {
namespace {

// What each mode answers, at start-up and after the run was taken over as an "/AUTO" run.
// These answers are what the flags of each mode gave before they became one mode; every
// caller keeps its own.
struct Answers {
    bool asAuto, boxesClose, silentLogin, operatorChooses, withoutOperator, byApplication, startsItself;
    std::string reportName;
};

Answers answersOf(const CurrentRunMode& m) {
    return {m.behavesAsAutoStart(),  m.boxesCloseThemselves(), m.logsInSilently(), m.operatorChoosesDatabases(),
            m.runsWithoutOperator(), m.startedByApplication(), m.startsItself(),  m.reportName()};
}

void expectAnswers(const CurrentRunMode& m, const Answers& e, const std::string& label) {
    const Answers a = answersOf(m);
    EXPECT_EQ(a.asAuto, e.asAuto) << label;
    EXPECT_EQ(a.boxesClose, e.boxesClose) << label;
    EXPECT_EQ(m.exitStatusTellsOutcome(), e.boxesClose) << label;
    EXPECT_EQ(a.silentLogin, e.silentLogin) << label;
    EXPECT_EQ(a.operatorChooses, e.operatorChooses) << label;
    EXPECT_EQ(a.withoutOperator, e.withoutOperator) << label;
    EXPECT_EQ(a.byApplication, e.byApplication) << label;
    EXPECT_EQ(a.startsItself, e.startsItself) << label;
    EXPECT_EQ(a.reportName, e.reportName) << label;
}

TEST(RunMode, EachModeAnswersItsQuestionsAndATakeoverMakesItAnAutoRun) {
    struct Case {
        std::string label;
        RunMode mode;
        Answers atStart, takenOver;
    };
    const std::vector<Case> cases{
        {"interactive", RunMode::interactive,
         {false, false, false, true, false, false, false, "interaktivní"},
         {true, true, true, false, true, false, false, "/AUTO"}},
        {"/AUTO", RunMode::autoStart,
         {true, true, true, false, true, false, true, "/AUTO"},
         {true, true, true, false, true, false, true, "/AUTO"}},
        {"/ZEMOSTART", RunMode::zemoStart,
         {false, true, true, false, false, true, false, "/ZEMOSTART"},
         {true, true, true, false, true, true, false, "/ZEMOSTART"}},
        {"/SLUZBASTART", RunMode::sluzbaStart,
         {false, true, true, false, true, true, true, "/SLUZBASTART"},
         {true, true, true, false, true, true, true, "/SLUZBASTART"}},
        {"/NOVADATABAZE", RunMode::newDatabase,
         {false, true, false, true, false, false, true, "/NOVADATABAZE"},
         {true, true, true, false, true, false, true, "/NOVADATABAZE"}},
        {"/NAHLED", RunMode::preview,
         {true, true, true, false, true, false, true, "/NAHLED"},
         {true, true, true, false, true, false, true, "/NAHLED"}},
    };
    for (const auto& c : cases) {
        CurrentRunMode mode(c.mode);
        expectAnswers(mode, c.atStart, c.label);
        // Only "/ZEMOSTART" changes with its login.
        CurrentRunMode loggedIn(c.mode);
        loggedIn.zemoStartLoggedIn();
        expectAnswers(loggedIn, c.mode == RunMode::zemoStart ? c.takenOver : c.atStart, c.label + " logged in");
        mode.newInstanceTakenOver();
        expectAnswers(mode, c.takenOver, c.label + " taken over");
        EXPECT_EQ(mode.start(), c.mode) << c.label;
    }
}

TEST(RunMode, TheSelfStartIsClaimedOnceAndOnlyWhenTheModeStartsItself) {
    CurrentRunMode interactive;
    EXPECT_FALSE(interactive.claimSelfStart());
    EXPECT_FALSE(interactive.selfStartPosted());
    // A takeover leaves the start to the operator: no activation starts the run.
    interactive.newInstanceTakenOver();
    EXPECT_FALSE(interactive.claimSelfStart());
    CurrentRunMode zemo(RunMode::zemoStart);
    zemo.zemoStartLoggedIn();
    EXPECT_FALSE(zemo.claimSelfStart());

    CurrentRunMode sluzba(RunMode::sluzbaStart);
    EXPECT_TRUE(sluzba.claimSelfStart());
    EXPECT_TRUE(sluzba.selfStartPosted());
    EXPECT_FALSE(sluzba.claimSelfStart());
}

}  // namespace
}  // namespace vz
