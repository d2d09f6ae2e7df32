#include <gtest/gtest.h>

#include "engine/preview_world.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"
#include "run/run_report.h"

namespace vz {
namespace {

TEST(RunReport, PhasesOpenAndCloseAsTheRunTellsAndStatementsCountForTheCurrentDatabase) {
    RunReport report;
    report.start("/AUTO", "SRV");
    report.statementEnded(false, {"before any database"});
    report.beginDatabase("FIRMA");
    report.phaseStarted({Phase::Synonyms});
    report.phaseEnded({Phase::Synonyms});
    report.phaseStarted({Phase::ScriptsAfter});
    report.phaseEnded({Phase::Preview, "neotevřená"});
    report.statementEnded(true, {});
    report.statementEnded(false, {"Invalid column name 'X'", "UPDATE T1 SET X = 1", 207, "Invalid column name 'X'."});
    report.statementEnded(false, {"druhá chyba"});
    report.endDatabase("stopped", "Záloha databáze se nezdařila");
    report.phaseEnded({Phase::ScriptsAfter});   // after the end: not the database's any more
    const std::string json = report.json({4, exitCauseOf(4), "Záloha databáze se nezdařila"});
    for (const char* part : {"\"schemaVersion\": 2", "\"mode\": \"/AUTO\"", "\"exitStatus\": 4", "\"cause\": \"backup\"",
                             "\"database\": \"FIRMA\"", "\"phase\": \"Script po\"", "\"statement\": \"UPDATE T1 SET X = 1\"",
                             "\"errorNumber\": 207", "\"message\": \"Invalid column name 'X'.\"", "\"outcome\": \"stopped\"",
                             "\"reason\": \"Záloha databáze se nezdařila\"", "\"statements\": 3",
                             "\"failedStatements\": 2", "\"firstFailure\": \"Invalid column name 'X'\"",
                             "\"name\": \"Instalace synonyms\"", "\"name\": \"Script po\""})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    EXPECT_NE(json.find("\"name\": \"Script po\",\n          \"started\": \""), std::string::npos);
    EXPECT_NE(json.find("\"ended\": \"\""), std::string::npos) << json;   // Script po never closed
    EXPECT_EQ(json.find("neotevřená"), std::string::npos);
    EXPECT_EQ(json.find("dataLoss"), std::string::npos);
    // The failure before any database is the run's own: it counts, in the run's list.
    EXPECT_EQ(report.failedStatements(), 3);
    EXPECT_NE(json.find("\"failedStatements\": 3,\n  \"failures\": [\n    {\n      \"database\": \"\""), std::string::npos)
        << json;
}

const char kIni[] = "[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\nbackup=0\nBEZRESTORE=1\nAUTOZPRAVA=1\n"
                    "[AUTOSTART]\nUSER=sa\nPASSWORD=Tajne-heslo1\n";

// An unattended run leaves vurazavur-run.json beside the log for the orchestrator.
TEST(RunReport, TheUnattendedRunWritesItBesideTheLog) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        test::TestApp t(false);
        t.writeIni(std::string(stop ? "[SQL]\nZTRATADAT=STOP\n" : "") + kIni);
        t.ui->nobodyAnswers = true;
        test::scriptLossyDatabase(t.server);
        test::scriptUnattendedRun(t.server);
        t.app->startup.initialize({"/AUTO"}, "DATECOMPILE:202412130900");
        t.app->startup.postUnattendedStart();
        t.ui->runPosted();

        const std::string json = t.dir.read("vurazavur-run.json");
        const std::vector<std::string> parts =
            stop ? std::vector<std::string>{"\"exitStatus\": 9", "\"outcome\": \"skipped\"",
                                            "\"reason\": \"Databáze FIRMA by ztratila data, nereinstaluje se (ZTRATADAT=STOP)\"",
                                            "\"rows\": 12", "\"values\": 10", "\"failedStatements\": 0"}
                 : std::vector<std::string>{"\"exitStatus\": 0", "\"outcome\": \"done\"", "\"name\": \"Vypnutí constrainst\"",
                                            "\"versionBefore\": \"2024050100\"", "\"versionAfter\": \"2024050100\"",
                                            "\"name\": \"Script pred\""};
        for (const auto& part : parts) EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
        EXPECT_NE(json.find("\"mode\": \"/AUTO\""), std::string::npos);
        EXPECT_NE(json.find("\"name\": \"FIRMA\""), std::string::npos);
    }
}

}  // namespace
}  // namespace vz
