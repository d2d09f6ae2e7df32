#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "engine/run_server.h"

namespace vz {
namespace {

using test::RunServer;
using test::rows;
using Batch = test::FakeServer::Batch;
using Response = test::FakeServer::Response;

// Position of the first batch containing the fragment; -1 when none.
int at(const test::FakeServer& server, const std::string& fragment) {
    const auto all = server.sql();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].find(fragment) != std::string::npos) return static_cast<int>(i);
    return -1;
}

void backupSucceeds(RunServer& r) {
    r.t.server.onQuery("EXEC IP99_BackupR", rows({"NAVRAT", "TextovaChyba"}, {{0, ""}}));
}

TEST(SafeReinstall, TheBackupFollowsTheDatabasesRecordNotTheCheckBox) {
    RunServer r;
    backupSucceeds(r);
    r.t.app->state.FSeznamDBZemo[0].Archivace = true;    // DB1 asks for a backup
    r.t.ui->setChecked("Ch_backup", false);               // the box shows DB2, which does not
    EXPECT_TRUE(r.reinstall("DB1"));
    EXPECT_EQ(r.t.server.countContaining("EXEC IP99_BackupR N'DB1'"), 1);

    r.t.ui->setChecked("Ch_backup", true);                // the box shows DB1 now
    EXPECT_TRUE(r.reinstall("DB2"));
    EXPECT_EQ(r.t.server.countContaining("EXEC IP99_BackupR N'DB2'"), 0);
}

TEST(SafeReinstall, ANullAnswerOfTheBackupProcedureStopsTheRun) {
    RunServer r;
    r.t.app->state.FSeznamDBZemo[0].Archivace = true;
    r.t.server.onQuery("EXEC IP99_BackupR", rows({"NAVRAT", "TextovaChyba"}, {{db::Value(), db::Value()}}));
    r.t.app->state.target.name = "DB1";
    const Outcome outcome = r.run().VlastniInstalace();
    EXPECT_EQ(outcome.cause, Outcome::Cause::BackupFailed);
    EXPECT_EQ(r.t.server.countContaining("##OBJECT"), 0);
}

// DB1 holds the view v_Stare; the install scripts create a synonym, a view, a procedure and a
// trigger; the customer has one action script.
void objectsWorld(RunServer& r) {
    r.t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC";
    r.t.server.onQuery("select * from ##Object order by trideni,ID",
                       rows({"Name", "text", "textCreate", "textAlter", "trideni", "ID", "TYPOBJEKTU"},
                            {{"v_Stare", "", "", "", 1, 3, "V "}}));
    r.t.server.onQuery("from REI_INSTALSCRIPT",
                       rows({"REI_INSTALSCRIPT_ID", "IPROCEDURE", "ITRIGER", "ICONSTRAINTS", "IVIEW", "ISYNONYMS"},
                            {{1, "create procedure ip_Nova as select 1\r\nGO\r\n", "create trigger tr_Novy\r\nGO\r\n",
                              "", "create view v_Nove as select 1 x\r\nGO\r\n", "create synonym s_Novy\r\nGO\r\n"}}));
    r.t.server.onQuery("select * from C09182", rows({"SQL"}, {{"exec ip_ZakaznikovaAkce\r\nGO\r\n"}}));
}

TEST(SafeReinstall, AFailedCaptureAfterTheDropCreatesTheObjectsAgainBeforeTheRunStops) {
    // The capture fails once (the recovery's capture then works), or every time.
    for (const int failures : {1, -1}) {
        RunServer r;
        objectsWorld(r);
        r.t.server.failOther("..[REI_CONSTRAINTS_Data]", "Capture failed: ZDATA_INSTALC is offline", failures);
        r.t.app->state.target.name = "DB1";
        const Outcome outcome = r.run().VlastniInstalace();

        EXPECT_TRUE(outcome.isStopped()) << failures;
        EXPECT_EQ(outcome.reason, "Capture failed: ZDATA_INSTALC is offline");
        const int dropped = at(r.t.server, "drop VIEW [v_Stare]");
        ASSERT_GE(dropped, 0);
        for (const char* created : {"create synonym s_Novy", "create view v_Nove", "create procedure ip_Nova",
                                    "exec ip_ZakaznikovaAkce", "create trigger tr_Novy",
                                    "WHERE (is_disabled = 1 OR is_not_trusted = 1 AND is_not_for_replication = 0)"})
            EXPECT_GT(at(r.t.server, created), dropped) << created << " / " << failures;
        // The tables were not touched, and the capture never left the catalogue half written.
        EXPECT_FALSE(r.t.logHas("Mažu zrušené tabulky")) << failures;
        const auto events = r.t.server.transactionEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_NE(events.front().find("begin"), std::string::npos);
        EXPECT_NE(events[1].find("rollback"), std::string::npos);
        EXPECT_EQ(r.t.ui->messages.back().text, "Capture failed: ZDATA_INSTALC is offline");
    }
}

TEST(SafeReinstall, AnEmptyCatalogueStopsTheDatabaseBeforeItsFirstChange) {
    for (const char* table : {"REI_TABULKY", "REI_SLOUPCE"}) {
        RunServer r;
        r.t.server.onQuery(std::string("EXISTS(SELECT 1 FROM ") + table + ")", rows({"prazdna"}, {{1}}));
        r.t.app->state.target.name = "DB1";
        const Outcome outcome = r.run().VlastniInstalace();
        EXPECT_EQ(outcome.cause, Outcome::Cause::CatalogueEmpty) << table;
        EXPECT_NE(r.t.ui->messages.back().text.find(table), std::string::npos);
        // Nothing but the connection's own settings was sent to change anything.
        for (const auto& b : r.t.server.batches()) {
            if (b.sql.rfind("SET ", 0) == 0) continue;
            EXPECT_TRUE(b.isQuery) << b.sql;
        }
    }
}

TEST(SafeReinstall, AHostileTableNameIsOnlyEverWrittenAsAName) {
    const std::string hostile = "x(a int);exec('select 1');select getdate";
    RunServer r;
    r.t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC";
    // The table is gone from the catalogue, has a large column identifier, and has a column
    // the catalogue does not know; a procedure bears the same name.
    r.t.server.onQuery("from [DB1]..sysobjects as S  where", rows({"name", "id"}, {{hostile, 7}}));
    r.t.server.onQuery("FROM sys.tables", rows({"TableName", "max_column_id_used"}, {{hostile, 30000}}));
    r.t.server.onQuery("from [DB1]..##SloupceA as S",
                       rows({"TableName", "Table_ID", "Col_name", "Col_ID"}, {{hostile, 7, hostile, 1}}));
    r.t.server.onQuery("select * from ##Object order by trideni,ID",
                       rows({"Name", "text", "textCreate", "textAlter", "trideni", "ID", "TYPOBJEKTU"},
                            {{hostile, "", "", "", 2, 9, "P "}}));
    r.t.server.onQuery("SELECT * from #SEZNAMINDEXU",
                       rows({"NAZEV", "TABULKANAZEV", "PORADI", "SLOUPEC"}, {{"IX_H", hostile, 1, hostile}}));
    r.t.server.onQuery("select Name,xtype from sysobjects where (XTYPE = 'U')", rows({"Name", "xtype"}, {{hostile, "U"}}));
    ASSERT_TRUE(r.reinstall("DB1"));

    int written = 0;
    for (const auto& statement : r.t.server.sql())
        for (auto p = statement.find(hostile); p != std::string::npos; p = statement.find(hostile, p + 1)) {
            ++written;
            const bool asName = (p >= 1 && statement[p - 1] == '[') || (p >= 4 && statement.substr(p - 4, 4) == "[#R_");
            EXPECT_TRUE(asName) << statement;
        }
    EXPECT_GE(written, 5);   // the drops, the rebuild and the column drop all name it
}

TEST(SafeReinstall, SnapshotIsolationIsSwitchedOnlyAfterTheUsersWereSeen) {
    const auto world = [](RunServer& r) {
        r.t.server.onQuery("exec sp_who2", rows({"SPID", "HostName", "Login", "ProgramName", "dbname"},
                                                {{"61   ", "PC07", "jan", "ZEMO", "DB2"}}));
        r.t.server.onQuery("SELECT is_read_committed_snapshot_on", rows({"on"}, {{false}}));
    };
    {   // interactive: the users page first, the switch when the operator continues
        RunServer r;
        world(r);
        r.t.markDatabase(1);
        r.t.app->workflow.startReinstallation();
        EXPECT_EQ(r.t.ui->views.pages.current(), Page::users);
        EXPECT_EQ(r.t.server.countContaining("SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE"), 0);
        r.t.commands().continueToRun();
        EXPECT_EQ(r.t.server.countContaining("ALTER DATABASE [DB2] SET READ_COMMITTED_SNAPSHOT ON"), 1);
        EXPECT_TRUE(r.t.logHas("  Začátek instalace databáze DB2"));
    }
    {   // unattended: the sessions are ended first
        RunServer r;
        world(r);
        r.t.app->state.mode = CurrentRunMode(RunMode::autoStart);
        r.t.app->state.configuredDatabase = "DB2";
        r.t.app->workflow.startReinstallation();
        const int killed = at(r.t.server, "kill 61");
        ASSERT_GE(killed, 0);
        EXPECT_GT(at(r.t.server, "ALTER DATABASE [DB2] SET READ_COMMITTED_SNAPSHOT ON"), killed);
    }
}

// The sessions of DB2 as the server lists them: ending one (KILL) removes it; the program of PC07
// connects again at once under a new number.
class ReconnectingSessions {
public:
    void install(test::FakeServer& server) {
        server.on([this](const Batch& b) -> std::optional<Response> {
            if (b.sql == "exec sp_who2") {
                std::vector<std::vector<db::Value>> listed;
                for (const auto& [spid, host] : sessions_) listed.push_back({std::to_string(spid) + "   ", host, "jan", "ZEMO", "DB2"});
                return Response{rows({"SPID", "HostName", "Login", "ProgramName", "dbname"}, listed)};
            }
            if (b.sql.rfind("kill ", 0) != 0) return std::nullopt;
            // KILL of a session that is not there: "Process ID %d is not an active process ID" (6106).
            const int spid = std::stoi(b.sql.substr(5));
            if (!sessions_.erase(spid)) {
                Response r;
                r.failure = Response::Failure::Provider;
                r.nativeError = 6106;
                r.message = "Process ID " + std::to_string(spid) + " is not an active process ID.";
                return r;
            }
            sessions_[74] = "PC07";
            return Response{};
        });
    }

private:
    std::map<int, std::string> sessions_{{61, "PC07"}};
};

// Whoever came back after the unattended run ended the sessions is in the log before the switch
// rolls back its work.
TEST(SafeReinstall, SessionsBackAfterTheirEndAreLoggedBeforeTheSwitch) {
    static const char kBack[] =
        "Po ukončení relací je k databázi DB2 znovu připojen program ZEMO z počítače PC07 (přihlášení jan, relace 74)";
    RunServer r;
    ReconnectingSessions sessions;
    sessions.install(r.t.server);
    r.t.server.onQuery("SELECT is_read_committed_snapshot_on", rows({"on"}, {{false}}));
    std::optional<bool> loggedAtSwitch;
    r.t.server.on([&](const Batch& b) -> std::optional<Response> {
        if (b.sql.find("ALTER DATABASE [DB2] SET READ_COMMITTED_SNAPSHOT") != std::string::npos && !loggedAtSwitch)
            loggedAtSwitch = r.t.logHas(kBack);
        return std::nullopt;
    });
    r.t.app->state.mode = CurrentRunMode(RunMode::autoStart);
    r.t.app->state.configuredDatabase = "DB2";
    r.t.app->workflow.startReinstallation();

    EXPECT_EQ(r.t.server.countContaining("kill 61"), 1);
    EXPECT_TRUE(r.t.logHas(kBack)) << r.t.logText();
    EXPECT_EQ(loggedAtSwitch, std::optional<bool>(true));
}

// A session list that cannot be read is no empty one: the operator sees the users page before
// anything is rolled back.
TEST(SafeReinstall, AnUnreadableSessionListCountsAsUsersConnected) {
    RunServer r;
    // sp_who2 refused, e.g. chosen as deadlock victim (1205).
    r.t.server.failWith("exec sp_who2", 1205, "Transaction (Process ID 55) was deadlocked on lock resources with "
                                              "another process and has been chosen as the deadlock victim. Rerun the "
                                              "transaction.");
    r.t.server.onQuery("SELECT is_read_committed_snapshot_on", rows({"on"}, {{false}}));
    r.t.markDatabase(1);
    r.t.app->workflow.startReinstallation();
    EXPECT_EQ(r.t.ui->views.pages.current(), Page::users);
    EXPECT_EQ(r.t.server.countContaining("WITH ROLLBACK IMMEDIATE"), 0);
    EXPECT_TRUE(r.t.logHas("Připojené uživatele databáze DB2 nelze zjistit, počítá se s nimi"));
}

}  // namespace
}  // namespace vz
