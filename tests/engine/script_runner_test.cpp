#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "engine/script_runner.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::rows;

// Statements the customer connection ("FIRMA") received, in order.
std::vector<std::string> dataBatches(const test::FakeServer& server) {
    std::vector<std::string> out;
    for (const auto& b : server.batches())
        if (b.database == "FIRMA" && !b.isQuery) out.push_back(b.sql);
    return out;
}

struct ScriptRunnerTest : ::testing::Test {
    ScriptRunnerTest() {
        t.writeIni("[DEBUG]\r\nPriorita=9\r\n");
        t.app->log.sendErrorsToLogOnly(true);
        t.app->state.target.name = "FIRMA";
        t.server.onQuery("select compatibility_level,* from sys.databases  where name=N'FIRMA'",
                         rows({"compatibility_level"}, {{140}}));
    }
    test::TestApp t;
    ScriptRunner& runner = t.app->scripts;
};

TEST_F(ScriptRunnerTest, RunsEachBatchWithMarkersAndTheTrailingOne) {
    t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC";
    const bool failed = runner.parserSQL("a\r\nGO\r\n\r\nb /*%ZDATA_INSTAL%*/T\r\ngo  \r\nc", 0, false);
    EXPECT_FALSE(failed);
    EXPECT_EQ(dataBatches(t.server), (std::vector<std::string>{"a\r\n", "b ZDATA_INSTALC..T\r\n", "c\r\n"}));
    EXPECT_TRUE(t.logHas("K TFrm_srvMain.parserSQL"));

    t.server.clear();
    EXPECT_FALSE(runner.parserSQL("GO\r\n\r\ngo\r\n", 5, false));
    EXPECT_TRUE(dataBatches(t.server).empty());

    // "GO n" runs its batch n times, one after another also beside the workers.
    for (const bool workers : {false, true}) {
        t.server.clear();
        EXPECT_FALSE(runner.parserSQL("insert T default values\r\nGO 3 -- tri\r\nb\r\nGO\r\n", 0, workers));
        EXPECT_EQ(dataBatches(t.server).size(), 4u);
        EXPECT_EQ(t.server.countContaining("insert T default values"), 3);
    }
}

TEST_F(ScriptRunnerTest, FailedBatchesAreReportedAndTheScriptGoesOn) {
    t.server.failWith("bad", 208, "Invalid object name 'bad'.");
    EXPECT_TRUE(runner.parserSQL("bad\r\nGO\r\ngood\r\nGO\r\n", 0, false));
    EXPECT_EQ(dataBatches(t.server), (std::vector<std::string>{"bad\r\n", "good\r\n"}));
    EXPECT_TRUE(t.app->state.FBylaChyba);

    // A failing trailing batch ends the run at once, without the closing trace line.
    const auto closingLines = [&] {
        int n = 0;
        for (const auto& line : t.logLines()) n += line == "K TFrm_srvMain.parserSQL";
        return n;
    };
    const int before = closingLines();
    EXPECT_TRUE(runner.parserSQL("good\r\nGO\r\nbad", 0, false));
    EXPECT_EQ(closingLines(), before);
}

TEST_F(ScriptRunnerTest, ProgressAdvancesByTheShareOfLinesRead) {
    t.app->progress.pozice(60);
    std::string script;
    for (int i = 0; i < 1000; ++i) script += (i == 499 || i == 999) ? "GO\r\n" : "x\r\n";
    runner.parserSQL(script, 10, false);
    const auto& history = t.ui->views.run.positions;
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1], 64);   // 499 / 1000 * 100 / 10
    EXPECT_EQ(history[2], 69);   // 999 / 1000 * 100 / 10
}

TEST_F(ScriptRunnerTest, PasswordMarkerNeverReachesTheLogEvenWhenShort) {
    t.app->state.FPassword = "q7";
    t.server.failWith("CREATE LOGIN", 15118, "Password validation failed.");
    runner.parserSQL("CREATE LOGIN x WITH PASSWORD = '%$Heslo%'\r\nGO\r\nALTER LOGIN y WITH PASSWORD='%$heslo%'", 0,
                     false);
    const auto sent = dataBatches(t.server);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "CREATE LOGIN x WITH PASSWORD = 'q7'\r\n");
    EXPECT_EQ(sent[1], "ALTER LOGIN y WITH PASSWORD='q7'\r\n");
    EXPECT_FALSE(t.logHas("'q7'"));
    EXPECT_TRUE(t.logHas("Zacatek prikazu je ALTER LOGIN y WITH PASSWORD='*****'"));
    EXPECT_TRUE(t.logHas("Chyba u SQL prikazu Neznama chyba u SQL prikazu CREATE LOGIN x WITH PASSWORD = '*****'"));
}

int connectionOf(const test::FakeServer& server, const std::string& sql) {
    for (const auto& b : server.batches())
        if (b.sql == sql) return b.connection;
    return -1;
}

TEST_F(ScriptRunnerTest, ProcedureScriptRunsOnWorkersExceptMarkedAndTrailingBatches) {
    t.app->state.target.ADC_data->execute("whoami");
    const int data = connectionOf(t.server, "whoami");
    t.server.failWith("p2-fails", 2714, "There is already an object named 'p2'.");
    std::string script;
    for (int i = 1; i <= 5; ++i) script += "create procedure p" + std::to_string(i) + (i == 2 ? " p2-fails" : "") + "\r\nGO\r\n";
    script += "/*$BEZVLAKNA*/ exec p1\r\nGO\r\nlast one";

    EXPECT_TRUE(runner.parserSQL(script, 10, true));   // a worker's failure counts too

    EXPECT_NE(connectionOf(t.server, "create procedure p1\r\n"), data);
    EXPECT_NE(connectionOf(t.server, "create procedure p5\r\n"), data);
    EXPECT_EQ(connectionOf(t.server, "/*$BEZVLAKNA*/ exec p1\r\n"), data);
    EXPECT_EQ(connectionOf(t.server, "last one\r\n"), data);
    int slotLines = 0;
    for (const auto& line : t.logLines()) slotLines += line.rfind("Vlakno ", 0) == 0 && line.ends_with(" Je connection ");
    EXPECT_EQ(slotLines, 6);
    EXPECT_TRUE(t.logHas("Pred ukoncenim vlaken"));
    EXPECT_TRUE(t.logHas("There is already an object named 'p2'."));
}

// A database that creates views as SQL Server does: a view over a view that does not exist yet
// is refused with 208 "Invalid object name" (learn.microsoft.com: CREATE VIEW (Transact-SQL), the
// objects referenced must exist; Database Engine errors, 208). The `late` view is created only
// once the view `after` has been refused, as a slow batch on a busy server would be.
struct ViewDatabase {
    std::mutex m;
    std::condition_variable refusal;
    std::set<std::string> refused;
    std::set<std::string> views;
    std::string late, after;

    void serve(test::FakeServer& server) {
        server.on([this](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
            // "create view NAME as select * from SOURCE"
            if (b.sql.rfind("create view ", 0) != 0) return std::nullopt;
            const std::string name = b.sql.substr(12, b.sql.find(' ', 12) - 12);
            const auto from = b.sql.find(" from ") + 6;
            const std::string source = b.sql.substr(from, b.sql.find('\r') - from);
            std::unique_lock lock(m);
            if (name == late)
                refusal.wait_for(lock, std::chrono::seconds(5), [this] { return refused.count(after) > 0; });
            test::FakeServer::Response answer;
            if (source.rfind("T_", 0) != 0 && !views.count(source)) {
                refused.insert(name);
                refusal.notify_all();
                answer.failure = test::FakeServer::Response::Failure::Provider;
                answer.nativeError = 208;
                answer.message = "Invalid object name '" + source + "'.";
                return answer;
            }
            views.insert(name);
            answer.rows = rows({}, {});
            return answer;
        });
        // Nothing else is expected of the customer database.
        server.on([](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
            if (b.database != "FIRMA") return std::nullopt;
            test::FakeServer::Response refusal;
            refusal.failure = test::FakeServer::Response::Failure::Other;
            refusal.message = "unscripted statement";
            return refusal;
        });
    }
};

TEST_F(ScriptRunnerTest, AViewWhoseSourceAWorkerHadNotMadeYetIsCreatedAfterTheParallelPass) {
    ViewDatabase db;
    db.late = "V_ZAKLAD";
    db.after = "V_NAD";
    db.serve(t.server);
    t.app->state.runReport.start("/AUTO", "SRV");
    t.app->state.runReport.beginDatabase("FIRMA");

    const bool failed = runner.parserSQL("create view V_ZAKLAD as select * from T_ZAKLAD\r\nGO\r\n"
                                         "create view V_NAD as select * from V_ZAKLAD\r\nGO\r\n"
                                         "create view V_CHYBI as select * from V_NIKDE\r\nGO\r\n",
                                         10, true);

    EXPECT_TRUE(failed) << "V_NIKDE never exists: that failure reaches the result";
    EXPECT_EQ(db.views, (std::set<std::string>{"V_ZAKLAD", "V_NAD"}));
    // The first refusals were held, not reported; the one that failed again is.
    const auto report = t.app->state.runReport.json({});
    EXPECT_EQ(t.app->state.runReport.failedStatements(), 1) << report;
    EXPECT_NE(report.find("create view V_CHYBI as select * from V_NIKDE"), std::string::npos);
    EXPECT_EQ(report.find("\"statement\": \"create view V_NAD"), std::string::npos);
    EXPECT_TRUE(t.logHas("Spouštím znovu dávku, která selhala na pracovním spojení: create view V_NAD"));
}

TEST_F(ScriptRunnerTest, WithoutWorkersEveryBatchRunsOnTheDataConnection) {
    t.app->state.FBezVlakna = true;
    const int opened = t.server.openedConnections();
    runner.parserSQL("create procedure p1\r\nGO\r\ncreate procedure p2\r\nGO\r\n", 10, true);
    EXPECT_EQ(t.server.openedConnections(), opened);
    EXPECT_EQ(dataBatches(t.server).size(), 2u);
    EXPECT_FALSE(t.logHas("Vlakno "));
    EXPECT_FALSE(t.logHas("Pred ukoncenim vlaken"));
}

// ---- RunScript

db::ResultSet scriptRows(const std::vector<std::vector<db::Value>>& data) {
    return rows({"VERZE", "PORADI", "SQLDATABAZEVERZE", "SQLText", "ZMENAVERZE"}, data);
}

TEST_F(ScriptRunnerTest, RunsNewerScriptsWithinTheLevelAndRecordsVersions) {
    t.server.onQuery("select max(verze) from T09Verze where poradi =2", rows({"v"}, {{5}}));
    t.server.onQuery("select * from Rei_UpdatePo where Verze>5 order by verze,poradi",
                     scriptRows({{6, 1, 0, "s6\r\nGO\r\n", true},
                                 {7, 1, 130, "s7-needs-130", true},
                                 {8, 1, 0, "", true}}));
    t.server.onQuery("select verze FROM T09Verze where PORADI = 2", rows({"verze"}, {{6}}), 1);
    t.server.onQuery("select verze FROM T09Verze where PORADI = 2", rows({"verze"}, {{7}}), 1);
    t.server.onQuery("select verze FROM T09Verze where PORADI = 2", rows({"verze"}, {{8}}), 1);

    runner.RunScript(2, 67, 71);

    const auto sent = dataBatches(t.server);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "UPDATE T09VERZE SET PORADI = 2 WHERE ISNULL(PORADI,0) = 0 ");
    EXPECT_NE(sent[1].find("SELECT top 1 verze,datum,3 from T09Verze"), std::string::npos);
    EXPECT_EQ(t.server.countContaining("s6"), 1);
    EXPECT_EQ(t.server.countContaining("s7-needs-130"), 1);
    // Every row that asks for it is recorded, the row without a script too.
    const auto records = t.server.sqlContaining("insert into t09verze(verze, datum,poradi)");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(records[0].find(" values( 6 , cast('"), std::string::npos);
    EXPECT_NE(records[0].find(" as Datetime)  ,2\r\n) IF @@ERROR <> 0 ROLLBACK TRAN \r\n COMMIT TRAN "),
              std::string::npos);
    EXPECT_EQ(records[0].rfind(" BEGIN TRAN \r\n delete from t09verze where poradi =2\r\n", 0), 0u);
    EXPECT_NE(records[2].find(" values( 8 , "), std::string::npos);
    EXPECT_TRUE(t.logHas("Zjistil jsem cislo verze scriptu po5 level databáze 140"));
    EXPECT_TRUE(t.logHas("Spouštím script scriptu po verze 6"));
    EXPECT_FALSE(t.logHas("Chybný zápis do T09Verze"));
    EXPECT_FALSE(t.app->state.FBylaChyba);
    // Three rows over four positions: a step of one position per script run.
    EXPECT_EQ(t.ui->views.run.positions, (std::vector<int>{68, 69}));
}

TEST_F(ScriptRunnerTest, AScriptAboveTheLevelStaysUnrecordedAndHoldsBackTheRestOfItsKind) {
    t.server.onQuery("select max(verze) from T09Verze where poradi =2", rows({"v"}, {{5}}));
    t.server.onQuery("from Rei_UpdatePo where Verze>5",
                     scriptRows({{6, 1, 0, "s6", true}, {7, 1, 150, "s7-needs-150", true}, {8, 1, 0, "s8", true}}));
    t.server.onQuery("select verze FROM T09Verze where PORADI = 2", rows({"verze"}, {{6}}));
    t.app->state.runReport.start("/AUTO", "SRV");
    t.app->state.runReport.beginDatabase("FIRMA");

    runner.RunScript(2, 67, 71);   // the database is at 140

    EXPECT_EQ(t.server.countContaining("s7-needs-150"), 0);
    EXPECT_EQ(t.server.countContaining("s8"), 0);
    const auto records = t.server.sqlContaining("insert into t09verze(verze, datum,poradi)");
    ASSERT_EQ(records.size(), 1u) << "a later run on a newer server must still find 7 to run";
    EXPECT_NE(records[0].find(" values( 6 , "), std::string::npos);
    const std::string reason = "Script scriptu po verze 7 potřebuje level databáze 150, databáze má 140";
    EXPECT_TRUE(t.logHas(reason));
    EXPECT_TRUE(t.app->state.FBylaChyba);
    EXPECT_EQ(t.app->state.runReport.failedStatements(), 1) << "work left undone must not end the run with 0";
}

TEST_F(ScriptRunnerTest, AFailedScriptStopsItsKindAndTheLastGoodVersionStaysRecorded) {
    t.server.onQuery("select max(verze) from T09Verze where poradi =3", rows({"v"}, {{4}}));
    t.server.onQuery("from Rei_UpdateKonec where Verze>4",
                     scriptRows({{5, 1, 0, "script-5", true}, {6, 1, 0, "script-6", true}, {7, 1, 0, "script-7", true},
                                 {8, 1, 0, "script-8", true}, {9, 1, 0, "script-9", true}}));
    t.server.failWith("script-7", 50000, "boom");
    t.server.onQuery("select verze FROM T09Verze where PORADI = 3", rows({"verze"}, {{5}}), 1);
    t.server.onQuery("select verze FROM T09Verze where PORADI = 3", rows({"verze"}, {{6}}), 1);

    runner.RunScript(3, 96, 99);

    EXPECT_EQ(t.server.countContaining("script-7"), 1);
    EXPECT_EQ(t.server.countContaining("script-8"), 0);
    EXPECT_EQ(t.server.countContaining("script-9"), 0);
    const auto records = t.server.sqlContaining("insert into t09verze(verze, datum,poradi)");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].find(" values( 5 , "), std::string::npos);
    EXPECT_NE(records[1].find(" values( 6 , "), std::string::npos);
    EXPECT_TRUE(t.app->state.FBylaChyba);   // the failure itself is reported as before
}

TEST_F(ScriptRunnerTest, AVersionThatDoesNotReadBackIsReported) {
    t.server.onQuery("select max(verze) from T09Verze where poradi =3", rows({"v"}, {{0}}));
    t.server.onQuery("from Rei_UpdateKonec", scriptRows({{1, 1, 0, "s1", true}, {2, 1, 0, "s2", true},
                                                         {3, 1, 0, "s3", true}}));
    t.server.onQuery("select verze FROM T09Verze where PORADI = 3", rows({"verze"}, {{1}}));
    runner.RunScript(3, 96, 99);
    EXPECT_EQ(t.ui->views.run.positions, (std::vector<int>{97, 98, 99}));
    EXPECT_TRUE(t.logHas("Chyba při zápisu logu Chybný zápis do T09Verze"));
    EXPECT_TRUE(t.logHas("Spoustim script  BEGIN TRAN \r\n delete from t09verze where poradi =3"));
}

TEST_F(ScriptRunnerTest, FewRowsKeepTheBarWithinItsRange) {
    t.server.onQuery("select max(verze) from T09Verze where poradi =2", rows({"v"}, {{0}}));
    t.server.onQuery("from Rei_UpdatePo", scriptRows({{1, 1, 0, "s1", false}, {2, 1, 0, "s2", false}}));
    runner.RunScript(2, 67, 71);   // 2 / 4 rounds to a step of 0
    EXPECT_EQ(t.ui->views.run.positions, (std::vector<int>{69, 71}));

    t.ui->views.run.positions.clear();
    t.server.onQuery("select max(verze) from T09Verze where poradi =1", rows({"v"}, {{0}}));
    t.server.onQuery("from Rei_UpdatePred", scriptRows({{1, 1, 0, "a", false}, {2, 1, 0, "b", false},
                                                        {3, 1, 0, "c", false}, {4, 1, 0, "d", false}}));
    runner.RunScript(1, 31, 34);   // 4 / 3 rounds to 1: the fourth row would pass the range
    EXPECT_EQ(t.ui->views.run.positions, (std::vector<int>{32, 33, 34, 34}));
}

TEST_F(ScriptRunnerTest, UnreadableVersionRunsNoScriptOfThatKind) {
    t.server.failWith("select max(verze) from T09Verze where poradi =1", 208, "Invalid object name 'T09Verze'.");
    t.server.onQuery("from Rei_UpdatePred", scriptRows({{1, 1, 0, "drop-everything", true}}));
    runner.RunScript(1, 31, 34);
    EXPECT_EQ(t.server.countContaining("from Rei_UpdatePred"), 0);
    EXPECT_EQ(t.server.countContaining("drop-everything"), 0);
    EXPECT_TRUE(t.app->state.FBylaChyba);
    EXPECT_TRUE(t.logHas("Nelze zjistit číslo verze scriptu před"));
}

}  // namespace
}  // namespace vz
