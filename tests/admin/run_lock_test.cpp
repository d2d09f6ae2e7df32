/*
 * Tests for the installation run lock, a global temporary table in tempdb that marks one installer
 * as running. The fixed statements kCleanUp, kTake and kExists are what the lock code must send,
 * in that order, and the fake server records and answers them. Most tests drive
 * runLock.KontrolaInstalace(), which first drops a stale lock, then checks the server version,
 * then looks for the lock and takes it if it is free. LockServer models the table and the server's
 * sessions so that several connections can compete for the lock. The closing tests cover how the
 * start time is formatted and ZruseniMrize, which releases only the caller's own lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <map>

#include "app/startup.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"
#include "run/run_mode.h"

namespace vz {
namespace {

using test::rows;

// The lock table is dropped only if the login holds VIEW SERVER STATE and no session with the
// recorded SPID logged in at or before SPUSTENO. A session that logged in later has reused the
// number, so the lock it seems to match is stale.
const char kCleanUp[] =
    "IF OBJECT_ID('tempdb..##ZEMOREINSTALACE') IS NOT NULL AND HAS_PERMS_BY_NAME(NULL, NULL, 'VIEW SERVER STATE') = 1 "
    "IF NOT EXISTS (SELECT 1 FROM ##ZEMOREINSTALACE L JOIN sys.dm_exec_sessions S "
    "ON S.session_id = L.SPID AND S.login_time <= L.SPUSTENO) "
    "DROP TABLE ##ZEMOREINSTALACE";
// Creates the lock with SELECT INTO from the caller's own sysprocesses row, so the row records
// this session's SPID, host, database and start time, with procento at 0. If the table already
// exists, the statement fails.
const char kTake[] =
    "DECLARE @DBID int  SELECT @DBID=DBID FROM master..sysprocesses with(nolock) WHERE SPID=@@SPID  SELECT "
    "HOSTNAME,DBID=@DBID,DBNAME=DB_NAME(@DBID),SPID=@@SPID,SPUSTENO=GETDATE(),Reinstalace_DB=DB_NAME(dbID)  "
    ",procento=cast(0 as money)  INTO ##ZEMOREINSTALACE  FROM master..sysprocesses with(nolock) WHERE SPID=@@SPID ";
// Returns NULL when the lock table is absent and an object id when it exists.
const char kExists[] = "SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')";

// Builds the server's float date: whole days counted from the 1899-12-30 base plus the fraction of
// the day. For example, 9:05:07 is 32707 seconds, and 32707 / 86400 ≈ 0.3786.
db::DateTime at(std::chrono::year_month_day day, int hour, int minute, int second) {
    using namespace std::chrono;
    const auto days = (sys_days{day} - sys_days{year{1899} / December / 30}).count();
    return db::DateTime{static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0};
}

// Another installer holds the lock: its row as the server gives it.
void holdLockElsewhere(test::FakeServer& server) {
    // Any non-null object id counts as "the lock exists".
    server.onQuery(kExists, rows({""}, {{1234567}}));
    // The host and database values carry trailing blanks, so kHolderMessage shows that the message
    // trims them.
    server.onQuery("select * from ##ZEMOREINSTALACE",
                   rows({"HOSTNAME", "DBID", "DBNAME", "SPID", "SPUSTENO", "Reinstalace_DB", "procento"},
                        {{"PC-UCTARNA   ", 7, "master", 61, at(std::chrono::year{2024} / 3 / 5, 9, 5, 7), "FIRMA  ",
                          db::Value::DecimalText{"45.0000"}}}));
}

// Built from the row above: trimmed host and database, the start time in lockStartText's form, and
// 45.0000 shown as 45.
const char kHolderMessage[] =
    "Reinstalaci má spuštěn počítač PC-UCTARNA reinstaluje se FIRMA.\r\n"
    " Reinstalace spustěna v 5.3.24 9:5:7\r\n"
    " a už je hotovo 45 %. \r\n"
    " více informací v tabulce ##ZEMOREINSTALACE ";

TEST(RunLock, AFreeServerGetsTheLockAndTheModeIsRestored) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    // Nothing else has been arranged, so the lock lookup returns no row and the lock is free.
    EXPECT_TRUE(t.app->runLock.KontrolaInstalace().isDone());
    // The exact order is clean-up, existence check, then take, so a stale lock is removed before
    // the lookup decides.
    EXPECT_EQ(t.server.sql(), (std::vector<std::string>{kCleanUp, kExists, kTake}));
    EXPECT_TRUE(t.app->log.errorsGoToLogOnly());
}

TEST(RunLock, ALockHeldElsewhereIsShownEvenInLogOnlyModeAndRefuses) {
    test::TestApp t;
    holdLockElsewhere(t.server);
    t.app->log.sendErrorsToLogOnly(true);
    // The holder's box is shown even though errors would otherwise go to the log only, and the
    // log-only setting is the same afterwards.
    EXPECT_EQ(t.app->runLock.KontrolaInstalace().cause, Outcome::Cause::RunRefused);
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text, kHolderMessage);
    // A refused run must never try to create the table.
    EXPECT_EQ(t.server.countContaining("INTO ##ZEMOREINSTALACE"), 0);
    EXPECT_TRUE(t.app->log.errorsGoToLogOnly());
}

TEST(RunLock, ItsOwnLockLetsTheHolderOnAndIsNotTakenTwice) {
    test::TestApp t;
    holdLockElsewhere(t.server);
    // The ownership query answers 1, so the lock in the table belongs to this session.
    t.server.onQuery("SELECT TOP 1 CASE WHEN SPID=@@SPID THEN 1 ELSE 0 END FROM ##ZEMOREINSTALACE", rows({""}, {{1}}));
    EXPECT_TRUE(t.app->runLock.KontrolaInstalace().isDone());
    EXPECT_TRUE(t.ui->messages.empty());
    EXPECT_EQ(t.server.countContaining("INTO ##ZEMOREINSTALACE"), 0);
}

TEST(RunLock, AFailedLookUpCountsAsHeld) {
    test::TestApp t;
    // 1205 is the deadlock-victim error. A failed lookup refuses the run rather than risk two
    // installers at once.
    t.server.failWith(kExists, 1205, "deadlock victim");
    EXPECT_EQ(t.app->runLock.KontrolaInstalace().cause, Outcome::Cause::RunRefused);
    EXPECT_EQ(t.server.countContaining("INTO ##ZEMOREINSTALACE"), 0);
}

TEST(RunLock, AnUnsupportedServerIsRefusedBeforeTheLockIsLookedAt) {
    test::TestApp t;
    // Major version 8 is below the supported 9, so the check stops after the clean-up and never
    // looks at the lock.
    t.server.properties["DBMS Version"] = "08.00.2039";
    t.app->log.sendErrorsToLogOnly(true);
    EXPECT_EQ(t.app->runLock.KontrolaInstalace().cause, Outcome::Cause::RunRefused);
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].caption, "Chyba verze ");
    EXPECT_EQ(t.server.sql(), std::vector<std::string>{kCleanUp});
    EXPECT_TRUE(t.app->log.errorsGoToLogOnly());
}

// Started by the service, errors go only to the log, yet the check's boxes are shown: each of
// its messages is in the log once.
TEST(RunLock, EachMessageOfTheCheckIsLoggedOnceWhenTheRunIsUnattended) {
    // Each case names itself for SCOPED_TRACE, sets up the server's failure, and gives text that
    // must appear in the log exactly once.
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
        // AUTOZPRAVA=5 is set in the ini for every case.
        t.writeIni("[SQL]\nAUTOZPRAVA=5\n");
        // Marks the run as started by the service, the unattended mode whose boxes are also
        // written to the log.
        t.app->state.mode = CurrentRunMode(RunMode::sluzbaStart);
        t.app->log.sendErrorsToLogOnly(true);
        c.arrange(t.server);
        t.app->runLock.KontrolaInstalace();
        // Counting copies catches a message that is logged both by the box and by the error path.
        EXPECT_EQ(t.logCopies(c.message), 1) << t.logText();
        EXPECT_EQ(t.ui->messages.size(), 1u);
    }
}

// The server's side of the lock: the global temporary table and the sessions that exist. Each
// connection of the fake server is a session (its @@SPID is 100 + its number) that logged in
// when it first spoke; every batch that names the lock is answered as SQL Server would, and
// one it does not know fails the test.
class LockServer {
public:
    // The lock row: the session that took it, the tick at which it was taken, and the host it
    // reports.
    struct Lock {
        int spid;
        long long taken;
        std::string host;
    };
    struct Session {
        long long loginTime;
    };

    // Empty means the table does not exist in tempdb.
    std::optional<Lock> lock;
    // Keyed by SPID. A session's login time is the tick at which it was registered.
    std::map<int, Session> sessions;
    bool viewServerState = true;   // the login may see every session (sysadmin has it)

    // Another installer's session 61 took the lock and still runs.
    void heldByAnotherInstaller() {
        // The holder logs in at one tick and takes the lock at a later one, so loginTime <= taken
        // and the clean-up treats it as alive.
        sessions[61] = {tick()};
        lock = Lock{61, tick(), "PC-UCTARNA"};
    }

    void install(test::FakeServer& server) {
        // Batches that do not name the lock get no answer from here (nullopt), so rules set on the
        // fake server answer them.
        server.on([this](const test::FakeServer::Batch& b) { return answer(b); });
    }

private:
    using Response = test::FakeServer::Response;

    // Strictly increasing from 1, so the order of logins and takes can be compared.
    long long tick() { return ++clock_; }

    // Builds a provider failure carrying the server's native error number, the way SQL Server
    // reports a failed batch.
    static Response refused(long number, const std::string& message) {
        Response r;
        r.failure = Response::Failure::Provider;
        r.nativeError = number;
        r.message = message;
        return r;
    }
    // Invalid object name, severity 16 (Database Engine errors, 208).
    static Response missing() { return refused(208, "Invalid object name '##ZEMOREINSTALACE'."); }

    std::optional<Response> answer(const test::FakeServer::Batch& b) {
        if (b.sql.find("##ZEMOREINSTALACE") == std::string::npos) return std::nullopt;
        // Connection 0 becomes SPID 100, so a real session never collides with the other
        // installer's 61.
        const int spid = 100 + b.connection;
        // A connection logs in when it first sends a batch that names the lock.
        if (!sessions.count(spid)) sessions[spid] = {tick()};
        if (b.sql == kCleanUp) {
            // sys.dm_exec_sessions: one row per authenticated session, login_time when it was
            // established; without VIEW SERVER STATE a login sees only its own session.
            const auto holder = lock ? sessions.find(lock->spid) : sessions.end();
            // The holder counts as alive only if its SPID still exists and that session logged in
            // no later than the lock was taken. A reused number with a later login is not the
            // holder.
            const bool holderAlive = holder != sessions.end() && holder->second.loginTime <= lock->taken;
            // Without VIEW SERVER STATE the other sessions are invisible, and the real statement
            // skips the drop. The lock stays.
            if (lock && viewServerState && !holderAlive) lock.reset();
            return Response{};
        }
        // The value is a non-null id when the table exists and NULL otherwise, as OBJECT_ID gives
        // it.
        if (b.sql == kExists) return Response{rows({""}, {{lock ? db::Value(-1234567) : db::Value()}})};
        if (b.sql.find("CASE WHEN SPID=@@SPID") != std::string::npos) {
            if (!lock) return missing();
            // 1 only when the session asking is the one that took the lock.
            return Response{rows({""}, {{lock->spid == spid ? 1 : 0}})};
        }
        if (b.sql == "select * from ##ZEMOREINSTALACE") {
            if (!lock) return missing();
            return Response{rows({"HOSTNAME", "SPID", "SPUSTENO", "REINSTALACE_DB", "PROCENTO"},
                                 {{lock->host, lock->spid, at(std::chrono::year{2024} / 3 / 5, 9, 5, 7), "FIRMA",
                                   db::Value::DecimalText{"45.0000"}}})};
        }
        // Exactly one competing take succeeds. Every later one gets 2714 until the table is
        // dropped.
        if (b.sql == kTake) {
            // SELECT ... INTO an existing table: "There is already an object named ..." (2714).
            if (lock) return refused(2714, "There is already an object named '##ZEMOREINSTALACE' in the database.");
            lock = Lock{spid, tick(), "PC-TADY"};
            return Response{};
        }
        // The rfind(..., 0) == 0 test checks for a statement that starts with the prefix. Progress
        // updates succeed only while the table exists.
        if (b.sql.rfind("UPDATE ##ZEMOREINSTALACE", 0) == 0) return lock ? Response{} : missing();
        // Only this exact drop text is understood, so any other DROP form reaches the failure
        // below.
        if (b.sql == " DROP TABLE TEMPDB..##ZEMOREINSTALACE  ") {
            // DROP TABLE of a table that is not there: 3701, severity 11.
            if (!lock) return refused(3701, "Cannot drop the table '##ZEMOREINSTALACE', because it does not exist or "
                                            "you do not have permission.");
            lock.reset();
            return Response{};
        }
        // Fails the test but still answers with a syntax error, so the code under test sees a
        // failed batch.
        ADD_FAILURE() << "a statement on the run lock that the test server does not know: " << b.sql;
        return refused(102, "Incorrect syntax");
    }

    long long clock_ = 0;
};

// Two installers at once: while the first one's session runs, the second is refused with 3 and
// the first one's lock stays.
TEST(RunLock, ASecondInstallerIsRefusedWhileTheFirstRuns) {
    // Session 61 holds the lock and is alive, so the unattended /AUTO run that follows must stop
    // at the lock.
    test::TestApp t(false);
    LockServer locks;
    locks.heldByAnotherInstaller();
    locks.install(t.server);
    t.writeIni(std::string(test::kUnattendedIni) + "AUTOZPRAVA=5\n");
    t.ui->nobodyAnswers = true;
    test::scriptUnattendedRun(t.server);

    t.app->startup.initialize({"/AUTO"}, test::kBuildStamp);
    ASSERT_FALSE(t.app->startup.startRefused());
    t.app->startup.postUnattendedStart();
    t.ui->runPosted();

    // The run must end with the exit status reserved for a refused lock. No other refusal status
    // is accepted.
    EXPECT_EQ(programExitStatus(t.app->state), ExitLockRefused);
    ASSERT_TRUE(locks.lock.has_value());
    EXPECT_EQ(locks.lock->spid, 61);
    EXPECT_TRUE(t.logHas("Reinstalaci má spuštěn počítač PC-UCTARNA"));
    // No ALTER DATABASE was sent, which shows the reinstallation never touched a database.
    EXPECT_EQ(t.server.countContaining("ALTER DATABASE"), 0);
}

// The clean-up removes a lock only when the session that took it no longer exists.
TEST(RunLock, TheCleanUpRemovesOnlyALockWhoseHolderIsGone) {
    struct Case {
        const char* name;
        std::function<void(LockServer&)> arrange;
        bool takenHere;
    };
    // Only the two middle cases let the clean-up drop the lock. In the last case the session is
    // gone but cannot be seen without VIEW SERVER STATE.
    const Case cases[] = {
        {"holder runs", [](LockServer&) {}, false},
        {"holder gone", [](LockServer& l) { l.sessions.erase(61); }, true},
        {"its number taken by a later session", [](LockServer& l) { l.sessions[61] = {1000}; }, true},
        {"sessions of others not visible", [](LockServer& l) { l.sessions.erase(61); l.viewServerState = false; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp t;
        LockServer locks;
        locks.heldByAnotherInstaller();
        c.arrange(locks);
        locks.install(t.server);
        // When the lock is taken here, KontrolaInstalace reports done.
        EXPECT_EQ(t.app->runLock.KontrolaInstalace().isDone(), c.takenHere);
        ASSERT_TRUE(locks.lock.has_value());
        // A lock taken here carries SPID 100 or above, so "not 61" means this run replaced the
        // stale lock.
        EXPECT_EQ(locks.lock->spid != 61, c.takenHere);
    }
}

TEST(RunLock, StartTimeShowsATwoDigitYearAndNoLeadingZeros) {
    using namespace std::chrono;
    // Day, month and time fields have no leading zeros, while the year keeps two digits.
    EXPECT_EQ(lockStartText(at(year{2024} / 3 / 5, 9, 5, 7)), "5.3.24 9:5:7");
    // 2005 becomes 05, so the year is the last two digits with zero padding.
    EXPECT_EQ(lockStartText(at(year{2005} / 12 / 31, 23, 59, 59)), "31.12.05 23:59:59");
    EXPECT_EQ(lockStartText(at(year{2030} / 1 / 1, 0, 0, 0)), "1.1.30 0:0:0");
}

TEST(RunLock, ZruseniMrizeDropsOnlyItsOwnLock) {
    // exists is the lookup's value (0 counts as absent), own is the ownership query's answer, and
    // dropped is whether the drop must follow.
    struct Case { int exists, own; bool dropped; };
    for (const auto& k : {Case{123, 1, true}, Case{123, 0, false}, Case{0, 1, false}}) {
        test::TestApp t;
        t.server.onQuery(kExists, rows({""}, {{k.exists}}));
        t.server.onQuery("SELECT TOP 1 CASE WHEN SPID=@@SPID THEN 1 ELSE 0 END FROM ##ZEMOREINSTALACE",
                         rows({""}, {{k.own}}));
        t.app->runLock.ZruseniMrize();
        // The drop is sent only when the table exists and belongs to this session.
        EXPECT_EQ(t.server.sqlContaining("DROP TABLE"),
                  k.dropped ? std::vector<std::string>{" DROP TABLE TEMPDB..##ZEMOREINSTALACE  "}
                            : std::vector<std::string>{});
    }

    // With no open connection, ZruseniMrize sends no statement at all.
    test::TestApp closed(false);
    closed.app->runLock.ZruseniMrize();
    EXPECT_TRUE(closed.server.sql().empty());
}

}  // namespace
}  // namespace vz
