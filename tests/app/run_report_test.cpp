#include <gtest/gtest.h>

#include <regex>

#include "engine/preview_world.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"
#include "run/run_report.h"
#include "support/json_document.h"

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
    for (const char* part : {"\"schemaVersion\": 3", "\"mode\": \"/AUTO\"", "\"exitStatus\": 4", "\"cause\": \"backup\"",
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

// Every time stamp carries its offset from UTC; the texts are masked as the log masks them; the
// preview files are listed; a run that has not ended has no status.
TEST(RunReport, TimesCarryTheirOffsetSecretsAreMaskedAndPreviewFilesListed) {
    RunReport report;
    report.maskWith([](const std::string& text) {
        std::string out = text;
        for (auto at = out.find("Tajne-heslo1"); at != std::string::npos; at = out.find("Tajne-heslo1"))
            out.replace(at, 12, "*****");
        return out;
    });
    report.start("/NAHLED", "SRV");
    report.statementEnded(false, {"x", "EXEC sp_password 'Tajne-heslo1'", 15118, "Heslo Tajne-heslo1 je slabé"});
    report.beginDatabase("FIRMA");
    report.phaseStarted({Phase::Synonyms});
    report.phaseEnded({Phase::Synonyms});
    report.statementEnded(false, {"Tajne-heslo1", "select 'Tajne-heslo1'", 0, "Tajne-heslo1"});
    report.previewFile("/zemo/vurazavur-nahled-FIRMA-202612141641.html");
    report.previewFile("/zemo/vurazavur-nahled-FIRMA-202612141641.json");

    const JsonDocument running = JsonDocument::parse(report.json(RunEnd::running()));
    EXPECT_TRUE(running["exitStatus"].is_null());
    EXPECT_EQ(running["cause"], "running");
    EXPECT_EQ(running["ended"], "");

    const std::string text = report.json({2, "login", "Přihlášení sa/Tajne-heslo1 odmítnuto"});
    EXPECT_EQ(text.find("Tajne-heslo1"), std::string::npos) << text;
    const JsonDocument j = JsonDocument::parse(text);
    EXPECT_EQ(j["reason"], "Přihlášení sa/***** odmítnuto");
    EXPECT_EQ(j["previewFiles"], JsonDocument({"/zemo/vurazavur-nahled-FIRMA-202612141641.html",
                                               "/zemo/vurazavur-nahled-FIRMA-202612141641.json"}));
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
    for (const std::string& time : {j["started"].get<std::string>(), j["ended"].get<std::string>(),
                                   j["databases"][0]["phases"][0]["started"].get<std::string>(),
                                   j["databases"][0]["phases"][0]["ended"].get<std::string>()})
        EXPECT_TRUE(std::regex_match(time, iso)) << time;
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
        // Every phase of a finished database has its end ("Rušení 1" and "Rušení 2" included).
        if (!stop) {
            const JsonDocument report = JsonDocument::parse(json);
            for (const auto& phase : report["databases"][0]["phases"])
                EXPECT_NE(phase["ended"], "") << phase["name"];
            EXPECT_NE(json.find("\"name\": \"Rušení 2\""), std::string::npos);
        }
        EXPECT_NE(json.find("\"mode\": \"/AUTO\""), std::string::npos);
        // BEZRESTORE=1: the restore is neither sent nor logged as if it were.
        EXPECT_EQ(t.server.countContaining("RESTORE DATABASE"), 0);
        EXPECT_FALSE(t.logHas("RESTORE DATABASE"));
        EXPECT_TRUE(t.logHas("se ze zálohy neobnovuje (BEZRESTORE=1)"));
        EXPECT_NE(json.find("\"name\": \"FIRMA\""), std::string::npos);
    }
}

}  // namespace
}  // namespace vz
