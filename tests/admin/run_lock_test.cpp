#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "fakes/test_app.h"
#include "run/run_mode.h"
#include "support/unit_vars.h"

namespace vz {
namespace {

using test::rows;

const char kCleanUp[] =
    " DECLARE @DBID int  SELECT @DBID=DBID FROM master..sysprocesses with(nolock) WHERE SPID=@@SPID  if "
    "OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')<>0 and  (Exists(SELECT 1 FROM master..sysprocesses with(nolock) WHERE "
    "(STATUS<>'sleeping' OR DATEDIFF(mi,last_batch,getdate())<=30) AND program_name='VURAZAVUR') )  DROP TABLE "
    "TEMPDB..##ZEMOREINSTALACE  ";
const char kTake[] =
    "DECLARE @DBID int  SELECT @DBID=DBID FROM master..sysprocesses with(nolock) WHERE SPID=@@SPID  SELECT "
    "HOSTNAME,DBID=@DBID,DBNAME=DB_NAME(@DBID),SPID=@@SPID,SPUSTENO=GETDATE(),Reinstalace_DB=DB_NAME(dbID)  "
    ",procento=cast(0 as money)  INTO ##ZEMOREINSTALACE  FROM master..sysprocesses with(nolock) WHERE SPID=@@SPID ";
const char kExists[] = "SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')";

db::DateTime at(std::chrono::year_month_day day, int hour, int minute, int second) {
    using namespace std::chrono;
    const auto days = (sys_days{day} - sys_days{year{1899} / December / 30}).count();
    return db::DateTime{static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0};
}

// Another installer holds the lock: its row as the server gives it.
void holdLockElsewhere(test::FakeServer& server) {
    server.onQuery(kExists, rows({""}, {{1234567}}));
    server.onQuery("select * from ##ZEMOREINSTALACE",
                   rows({"HOSTNAME", "DBID", "DBNAME", "SPID", "SPUSTENO", "Reinstalace_DB", "procento"},
                        {{"PC-UCTARNA   ", 7, "master", 61, at(std::chrono::year{2024} / 3 / 5, 9, 5, 7), "FIRMA  ",
                          db::Value::DecimalText{"45.0000"}}}));
}

const char kHolderMessage[] =
    "Reinstalaci má spuštěn počítač PC-UCTARNA reinstaluje se FIRMA.\r\n"
    " Reinstalace spustěna v 5.3.24 9:5:7\r\n"
    " a už je hotovo 45 %. \r\n"
    " více informací v tabulce ##ZEMOREINSTALACE ";

TEST(RunLock, AFreeServerGetsTheLockAndTheModeIsRestored) {
    test::TestApp t;
    JenDoLogu = true;
    EXPECT_FALSE(t.app->runLock.KontrolaInstalace());
    EXPECT_EQ(t.server.sql(), (std::vector<std::string>{kCleanUp, kExists, kTake}));
    EXPECT_TRUE(JenDoLogu);
}

TEST(RunLock, ALockHeldElsewhereIsShownEvenInLogOnlyModeAndRefuses) {
    test::TestApp t;
    holdLockElsewhere(t.server);
    JenDoLogu = true;
    EXPECT_TRUE(t.app->runLock.KontrolaInstalace());
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text, kHolderMessage);
    EXPECT_EQ(t.server.countContaining("INTO ##ZEMOREINSTALACE"), 0);
    EXPECT_TRUE(JenDoLogu);
}

TEST(RunLock, ItsOwnLockLetsTheHolderOnAndIsNotTakenTwice) {
    test::TestApp t;
    holdLockElsewhere(t.server);
    t.server.onQuery("SELECT TOP 1 CASE WHEN SPID=@@SPID THEN 1 ELSE 0 END FROM ##ZEMOREINSTALACE", rows({""}, {{1}}));
    EXPECT_FALSE(t.app->runLock.KontrolaInstalace());
    EXPECT_TRUE(t.ui->messages.empty());
    EXPECT_EQ(t.server.countContaining("INTO ##ZEMOREINSTALACE"), 0);
}

TEST(RunLock, AFailedLookUpCountsAsHeld) {
    test::TestApp t;
    t.server.failWith(kExists, 1205, "deadlock victim");
    EXPECT_TRUE(t.app->runLock.KontrolaInstalace());
    EXPECT_EQ(t.server.countContaining("INTO ##ZEMOREINSTALACE"), 0);
}

TEST(RunLock, AnUnsupportedServerIsRefusedBeforeTheLockIsLookedAt) {
    test::TestApp t;
    t.server.properties["DBMS Version"] = "08.00.2039";
    JenDoLogu = true;
    EXPECT_TRUE(t.app->runLock.KontrolaInstalace());
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].caption, "Chyba verze ");
    EXPECT_EQ(t.server.sql(), std::vector<std::string>{kCleanUp});
    EXPECT_TRUE(JenDoLogu);
}

// Started by the service, errors go only to the log, yet the check's boxes are shown: each of
// its messages is in the log once.
TEST(RunLock, EachMessageOfTheCheckIsLoggedOnceWhenTheRunIsUnattended) {
    struct Case {
        const char* name;
        std::function<void(test::FakeServer&)> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"unsupported server", [](test::FakeServer& s) { s.properties["DBMS Version"] = "08.00.2039"; },
         "Verze MSSQL je 8 ma být 9"},
        {"held elsewhere", holdLockElsewhere, "Reinstalaci má spuštěn počítač PC-UCTARNA"},
        {"lock not taken", [](test::FakeServer& s) { s.failWith(kTake, 1205, "deadlock victim"); }, "deadlock victim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp t;
        t.writeIni("[SQL]\nAUTOZPRAVA=5\n");
        t.app->state.mode = CurrentRunMode(RunMode::sluzbaStart);
        JenDoLogu = true;
        c.arrange(t.server);
        t.app->runLock.KontrolaInstalace();
        EXPECT_EQ(t.logCopies(c.message), 1) << t.logText();
        EXPECT_EQ(t.ui->messages.size(), 1u);
    }
}

TEST(RunLock, StartTimeShowsATwoDigitYearAndNoLeadingZeros) {
    using namespace std::chrono;
    EXPECT_EQ(lockStartText(at(year{2024} / 3 / 5, 9, 5, 7)), "5.3.24 9:5:7");
    EXPECT_EQ(lockStartText(at(year{2005} / 12 / 31, 23, 59, 59)), "31.12.05 23:59:59");
    EXPECT_EQ(lockStartText(at(year{2030} / 1 / 1, 0, 0, 0)), "1.1.30 0:0:0");
}

TEST(RunLock, ZruseniMrizeDropsOnlyItsOwnLock) {
    struct Case { int exists, own; bool dropped; };
    for (const auto& k : {Case{123, 1, true}, Case{123, 0, false}, Case{0, 1, false}}) {
        test::TestApp t;
        t.server.onQuery(kExists, rows({""}, {{k.exists}}));
        t.server.onQuery("SELECT TOP 1 CASE WHEN SPID=@@SPID THEN 1 ELSE 0 END FROM ##ZEMOREINSTALACE",
                         rows({""}, {{k.own}}));
        t.app->runLock.ZruseniMrize();
        EXPECT_EQ(t.server.sqlContaining("DROP TABLE"),
                  k.dropped ? std::vector<std::string>{" DROP TABLE TEMPDB..##ZEMOREINSTALACE  "}
                            : std::vector<std::string>{});
    }

    test::TestApp closed(false);
    closed.app->runLock.ZruseniMrize();
    EXPECT_TRUE(closed.server.sql().empty());
}

}  // namespace
}  // namespace vz
