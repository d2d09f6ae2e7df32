#include <gtest/gtest.h>

#include "fakes/test_app.h"

namespace vz {
namespace {

// The schedulers' scripts and the operators read these lines: they stay as the log always had them.
TEST(PhaseLog, WritesEachPhaseAsTheLogAlwaysHadIt) {
    // Plain texts in the table: the phase is built in the loop (a table of strings trips the
    // Windows compiler's false "maybe uninitialised" report).
    struct Case {
        Phase phase;
        const char* subject;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {Phase::ConstraintsSwitchedOff, "", "Z-Vypnutí constrainst", "K-Vypnutí constrainst"},
        {Phase::Synonyms, "", "Z-Instalace synonyms", "k-Instalace synonyms"},
        {Phase::InstallDatabaseRestore, "RESTORE DATABASE [ZDATA_INSTALC] FROM DISK='c:\\a.bak'replace",
         "Z-RESTORE DATABASE [ZDATA_INSTALC] FROM DISK='c:\\a.bak'replace",
         "K-RESTORE DATABASE [ZDATA_INSTALC] FROM DISK='c:\\a.bak'replace"},
        {Phase::Preview, "FIRMA", "Z-Náhled změn databáze FIRMA", "K-Náhled změn databáze FIRMA"},
    };
    test::TestApp t;
    for (const auto& c : cases) {
        const RunPhase phase{c.phase, c.subject};
        t.app->phaseLog.phaseStarted(phase);
        t.app->phaseLog.phaseEnded(phase);
        const auto lines = t.logLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.start);
        EXPECT_EQ(lines.back(), c.end);
    }
}

}  // namespace
}  // namespace vz
