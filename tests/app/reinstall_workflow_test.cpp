/*
 * Tests of the reinstallation workflow through test::RunServer, which holds a test app r.t over a
 * fake server scripted with listed databases DB1, DB2 and DB3 and can tell whether a run touched a
 * database. Each test sets the run mode, marks databases, scripts server answers or failures,
 * starts the reinstallation and then checks the planned databases, questions, messages, log lines,
 * the current page and the exit status.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/run_server.h"

namespace vz {
namespace {

using test::RunServer;
using Batch = test::FakeServer::Batch;
using Response = test::FakeServer::Response;

TEST(ReinstallWorkflow, AutoModeTakesTheConfiguredDatabaseWhateverIsSelected) {
    RunServer r;
    r.t.app->state.mode = CurrentRunMode(RunMode::autoStart);
    // The configured name is given in lower case and is matched against the listed names as upper
    // case, so "db2" plans DB2.
    r.t.app->state.configuredDatabase = "db2";
    // DB1 is marked to show that an unattended run ignores the selection.
    r.t.markDatabase(0);
    r.t.app->workflow.startReinstallation();
    EXPECT_EQ(r.t.ui->views.run.plannedDatabases, (std::vector<std::string>{"DB2"}));
    // An unattended run asks no confirmation question.
    EXPECT_TRUE(r.t.ui->questions.empty());
    EXPECT_TRUE(r.touched("DB2"));
    EXPECT_FALSE(r.touched("DB1"));
    EXPECT_TRUE(r.t.logHas("Konec instalace"));
    EXPECT_TRUE(r.t.ui->closed);
}

TEST(ReinstallWorkflow, AConfiguredNameThatIsNotListedGivesAnEmptyRunThatEnds) {
    RunServer r;
    r.t.app->state.mode = CurrentRunMode(RunMode::autoStart);
    r.t.app->state.configuredDatabase = "CHYBI";
    r.t.app->workflow.startReinstallation();
    EXPECT_TRUE(r.t.ui->views.run.plannedDatabases.empty());
    EXPECT_FALSE(r.t.logHas("Začátek instalace databáze"));
    const auto lines = r.t.logLines();
    const auto end = std::find(lines.begin(), lines.end(), "Konec instalace");
    ASSERT_NE(end, lines.end());
    // Even an empty run writes its closing block: at least eight empty lines follow "Konec
    // instalace".
    EXPECT_GE(std::count(end, lines.end(), ""), 8);
    EXPECT_TRUE(r.t.ui->closed);
}

// The mail report names the configured database: after an empty run the one configured, after
// a real run the last one reinstalled.
TEST(ReinstallWorkflow, TheConfiguredDatabaseAfterARunIsTheLastOneReinstalled) {
    struct Case {
        const char* name;
        RunMode mode;
        std::vector<int> selected;
        const char* expected;
    };
    const Case cases[] = {
        {"empty unattended run", RunMode::autoStart, {}, "CHYBI"},
        {"interactive run of two", RunMode::interactive, {0, 1}, "DB2"},
    };
    for (const auto& c : cases) {
        RunServer r;
        r.t.app->state.mode = CurrentRunMode(c.mode);
        r.t.app->state.configuredDatabase = "CHYBI";
        for (int i : c.selected) r.t.markDatabase(i);
        r.t.app->workflow.startReinstallation();
        EXPECT_TRUE(r.t.logHas("Konec instalace")) << c.name;
        EXPECT_EQ(r.t.app->state.configuredDatabase, c.expected) << c.name;
    }
}

// After the takeover of a new instance the run is unattended; "Jen tabulky" on a database then
// makes it the next unattended run's database, while the run lock's row keeps its target.
TEST(ReinstallWorkflow, AfterATakeoverTheAutomaticRunGoesOnFromTheRefilledDatabase) {
    RunServer r;
    RunState& s = r.t.app->state;
    s.configuredDatabase = "ZDATA_INSTALC";
    // The takeover turns the mode into an unattended one, so the next run takes the configured
    // database rather than the marked ones.
    s.mode.newInstanceTakenOver();
    s.target.name = "DB1";
    // Index 2 marks DB3; refilling it makes DB3 the configured database while the run lock's
    // target stays DB1.
    r.t.markDatabase(2);
    r.t.commands().refillSelectedDatabases();
    EXPECT_EQ(s.target.name, "DB1");
    EXPECT_EQ(s.configuredDatabase, "DB3");

    // DB3 is unmarked and DB2 marked, yet the run below still plans DB3 only, since an unattended
    // run goes by the configured database.
    r.t.markDatabase(2, false);
    r.t.markDatabase(1);
    r.t.app->workflow.startReinstallation();
    EXPECT_EQ(r.t.ui->views.run.plannedDatabases, (std::vector<std::string>{"DB3"}));
    EXPECT_TRUE(r.t.logHas("  Začátek instalace databáze DB3"));
    EXPECT_FALSE(r.t.logHas("  Začátek instalace databáze DB2"));
}

TEST(ReinstallWorkflow, AFailedBackupOfTheSecondDatabaseLeavesTheThirdUntouched) {
    RunServer r;
    for (int i = 0; i < 3; ++i) r.t.markDatabase(i);
    // Each listed database is set to be backed up, so every database's run starts with a backup
    // call.
    for (auto& rec : r.t.app->state.FSeznamDBZemo) rec.Archivace = true;
    // Each backup call returns one row: NAVRAT 1 with an error text for DB2, NAVRAT 0 for the
    // others, so only the second database fails.
    r.t.server.on([](const Batch& b) -> std::optional<Response> {
        if (b.sql.rfind("EXEC IP99_BackupR", 0) != 0) return std::nullopt;
        const bool second = b.sql.find("'DB2'") != std::string::npos;
        Response resp;
        resp.rows = test::rows({"NAVRAT", "TextovaChyba"}, {{second ? 1 : 0, second ? "Disk je plný" : ""}});
        return resp;
    });
    r.t.app->workflow.startReinstallation();

    // The interactive run asks one confirmation, and the fake UI's default answer lets the run go
    // on.
    ASSERT_EQ(r.t.ui->questions.size(), 1u);
    EXPECT_EQ(r.t.ui->questions[0].text.rfind("Opravdu spustit reinstalaci na verzi ", 0), 0u);
    EXPECT_TRUE(r.t.logHas("  Začátek instalace databáze DB1"));
    EXPECT_FALSE(r.t.logHas("  Začátek instalace databáze DB2"));
    EXPECT_FALSE(r.touched("DB3"));
    // The failed backup stops the run before DB2's install begins: the interruption message is
    // shown, the choice page comes back with its back control on, and the end of the run is never
    // logged.
    EXPECT_EQ(r.t.ui->messages.back().text, "Instalace přerušena");
    EXPECT_EQ(r.t.ui->views.pages.current(), Page::choice);
    EXPECT_TRUE(r.t.ui->views.run.backAllowed);
    EXPECT_TRUE(r.t.ui->views.side.computerFacts);
    EXPECT_FALSE(r.t.logHas("Konec instalace"));
    EXPECT_FALSE(r.t.ui->closed);
}

TEST(ReinstallWorkflow, AnErrorEscapingAPhaseEndsTheRunWithThePagesUsable) {
    RunServer r;
    for (int i = 0; i < 3; ++i) r.t.markDatabase(i);
    // The connection to DB2 is refused, so the error comes from opening the second database rather
    // than from a phase's own result.
    r.t.server.refuseLogin("Initial Catalog=DB2", 4060, "Cannot open database DB2");
    r.t.app->workflow.startReinstallation();
    EXPECT_TRUE(r.t.logHas("  Začátek instalace databáze DB1"));
    EXPECT_FALSE(r.touched("DB3"));
    ASSERT_GE(r.t.ui->messages.size(), 2u);
    // The server's text is in the message before the last one shown.
    EXPECT_NE(r.t.ui->messages[r.t.ui->messages.size() - 2].text.find("Cannot open database DB2"), std::string::npos);
    EXPECT_EQ(r.t.ui->views.pages.current(), Page::choice);
    EXPECT_TRUE(r.t.ui->views.run.backAllowed);
    EXPECT_EQ(r.t.ui->cursor, Ui::Cursor::Default);
}

TEST(ReinstallWorkflow, ConnectedUsersOpenTheUsersPageInteractively) {
    RunServer r;
    r.t.markDatabase(1);
    // One user, with a padded SPID, is connected to DB2, the marked database.
    r.t.server.onQuery("exec sp_who2", test::rows({"SPID", "HostName", "Login", "ProgramName", "dbname"},
                                                  {{"61   ", "PC07", "jan", "ZEMO", "DB2"}}));
    r.t.app->workflow.startReinstallation();
    EXPECT_EQ(r.t.ui->views.pages.current(), Page::users);
    EXPECT_EQ(r.t.ui->views.users.next, UsersPageNext::run);
    // Interactively, connected users open the users page, which continues to the run, and no
    // session is killed.
    EXPECT_EQ(r.t.server.countContaining("kill"), 0);
    EXPECT_FALSE(r.t.logHas("Začátek instalace databáze"));
}

TEST(ReinstallWorkflow, NoSelectionIsReportedInteractively) {
    RunServer r;
    r.t.app->log.sendErrorsToLogOnly(true);  // as the listing leaves it: the operator must still be told
    r.t.app->workflow.startReinstallation();
    EXPECT_EQ(r.t.ui->views.pages.current(), Page::choice);
    ASSERT_FALSE(r.t.ui->messages.empty());
    EXPECT_EQ(r.t.ui->messages.back().text, "Není vybraná žádná databáze ");
    EXPECT_TRUE(r.t.logHas("Zpráva \"Chyba\": Není vybraná žádná databáze"));
    // The run page stays at its preparation step, position 3.
    EXPECT_EQ(r.t.ui->views.run.positions, (std::vector<int>{3}));
    EXPECT_EQ(r.t.ui->views.run.status, " Příprava reinstalační databáze ");
}

TEST(ReinstallWorkflow, AMissingInstallBackupShowsTheLogAndTheStartPage) {
    RunServer r;
    auto& s = r.t.app->state;
    s.FObnovainstal = false;
    r.t.markDatabase(0);
    // The listing shows the install database, its script table exists and its files are listed;
    // the backup file ZDATA_INSTAL.DAT lies beside the executable, but reading its file list
    // fails.
    r.t.server.onQuery("select name from sys.databases order by name", test::rows({"name", "db_size", "owner"}, {{"ZDATA_INSTALC", "10 MB", "sa"}}));
    r.t.server.onQuery("select object_ID(N'[ZDATA_INSTALC]..REI_INSTALSCRIPT')", test::rows({"id"}, {{1077}}));
    r.t.server.onQuery("..sp_helpfile", test::rows({"name", "fileid", "filename"},
                                                    {{"ZDATA_INSTALC", 1, "D:\\Data\\zi.mdf"},
                                                     {"ZDATA_INSTALC_log", 2, "D:\\Data\\zi_log.ldf"}}));
    r.t.dir.write("ZDATA_INSTAL.DAT", "backup");
    r.t.server.failWith("RESTORE FILELISTONLY", 3201, "Cannot open backup device");
    r.t.app->workflow.startReinstallation();
    EXPECT_EQ(r.t.ui->messages.back().text.rfind("Reinstalační databáze nenalezena ", 0), 0u);
    EXPECT_EQ(r.t.ui->views.pages.current(), Page::start);
    EXPECT_EQ(r.t.ui->logViewerTexts.size(), 1u);
    // With the backup unreadable, no restore is attempted and the log viewer opens once together
    // with the start page.
    EXPECT_EQ(r.t.server.countContaining("RESTORE DATABASE"), 0);
    EXPECT_FALSE(r.t.logHas("Začátek instalace databáze"));
}

TEST(ReinstallWorkflow, AFailedInstallDatabaseLetsTheOperatorStartAgainFromTheStartPage) {
    RunServer r;
    r.t.app->state.FObnovainstal = false;
    r.t.markDatabase(0);
    r.t.ui->setVisible("B_Instal", false);  // hidden by the listing
    // The temporary table exists and belongs to the program's own session, so the failure path
    // drops it exactly once.
    r.t.server.onQuery("SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')", test::rows({"id"}, {{7}}));
    r.t.server.onQuery("CASE WHEN SPID=@@SPID", test::rows({"own"}, {{1}}));
    r.t.server.onQuery("select name from sys.databases order by name", test::rows({"name"}, {{"ZDATA_INSTALC"}}));
    r.t.server.onQuery("..sp_helpfile", test::rows({"name"}, {{"x"}}));  // no column filename
    r.t.app->workflow.startReinstallation();
    EXPECT_EQ(r.t.ui->messages.back().text, "Systémová chyba.Zkontrolujte databáze na MSSQL");
    EXPECT_EQ(r.t.ui->views.pages.current(), Page::start);
    // Back on the start page, the listing is offered again so the operator can start over.
    EXPECT_TRUE(r.t.ui->views.start.listingOffered);
    EXPECT_EQ(r.t.server.countContaining("DROP TABLE TEMPDB..##ZEMOREINSTALACE"), 1);
    EXPECT_FALSE(r.t.ui->closed);
    EXPECT_EQ(r.t.app->state.exitCode, ExitInstallDatabaseFailed);
}

TEST(ReinstallWorkflow, ZemoStartConfirmationNamesTheVersionOfItsStartPage) {
    RunServer r;
    r.t.app->state.mode = CurrentRunMode(RunMode::zemoStart);
    // The start page reads the version stamp 2024050100, whose date is 01.05.2024.
    r.t.server.onQuery("REI_AKTMODULY", test::rows({"DATUMCOMPILACE"}, {{"2024050100"}}));
    r.t.app->pages.CreateTab_UvodzZemo();
    // The operator declines, so the test only checks the question's text.
    r.t.ui->answers = {false};
    r.t.app->workflow.startReinstallation();
    ASSERT_EQ(r.t.ui->questions.size(), 1u);
    EXPECT_EQ(r.t.ui->questions[0].text, "Opravdu spustit reinstalaci na verzi 2024050100 ze dne 01.05.2024 ?");
}

}  // namespace
}  // namespace vz
