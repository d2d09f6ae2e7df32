/*
 * Tests how DatabaseCatalogue lists the application databases on a server and fills the choice
 * panel. listDatabases takes the run lock, reads sys.databases, and keeps a database only if both
 * marker objects C0000 and T20KFH resolve in it. For each database it kept, it reads where that
 * database's service runs and records a DBZemo entry in the shared RunState, checking the server
 * version last. Names reach the statements bracket-quoted as identifiers and quote-doubled inside
 * literals, so hostile names stay names. CatalogueTest arranges the fake server; PanelTest adds a
 * prepared list for showCurrentDatabase, which reads the compatibility level and shows the service
 * settings of the chosen database.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/test_app.h"
#include "support/file_utils.h"

namespace vz {
namespace {

using test::rows;

// The name contains a closing bracket, a statement separator and a comment start, so it breaks out
// of any quoting that is not escaped.
const std::string kHostile = "x]; DROP DATABASE y --";

// The statement that reads where the service of a database runs, for the database part as it
// stands in the statement (bracket-quoted) and the same inside the literals.
std::string serviceQuery(const std::string& bracketed, const std::string& inLiteral) {
    // The activity table's row with SPID 0 and AKTIVITA within the last two minutes gives
    // "host\path" of a running service. Otherwise the answer is an empty CESTASLUZBY.
    return "if OBJECT_ID(N'" + inLiteral + "..C0ZEMOLUZBA_AKTIVITA')>0 and exists(select 1 FROM " + bracketed +
           ".sys.all_columns where object_id = OBJECT_ID(N'" + inLiteral +
           "..C0ZEMOLUZBA_AKTIVITA') and name = 'CESTASLUZBA')  EXEC (N'select  CESTASLUZBY=HOSTNAMESLUZBA+''\\''+"
           "CESTASLUZBA from " + inLiteral +
           "..C0ZEMOLUZBA_AKTIVITA where SPID = 0 and  DATEADD(MINUTE,+2,AKTIVITA)>GETDATE()') else select "
           "CESTASLUZBY='' ";
}

// Every test gets a fresh app with server version 15 and the work folder under the test directory.
struct CatalogueTest : ::testing::Test {
    test::TestApp t;
    RunState& s = t.app->state;
    DatabaseCatalogue& catalogue = t.app->catalogue;

    void SetUp() override {
        s.FVerze = 15;
        // The service folders of databases without a service are derived from this folder.
        s.FTemp2 = (t.dir / "work").string();
    }

    // The objects that mark an application database, by the name as the statements quote it.
    void object(const std::string& inLiteral, const std::string& name, int id) {
        // A non-null object id marks that object as present in the database.
        t.server.onQuery("select object_ID(N'" + inLiteral + ".." + name + "')", rows({""}, {{id}}));
    }
    // Both markers present: the catalogue keeps the database.
    void applicationDatabase(const std::string& inLiteral) {
        object(inLiteral, "C0000", 11);
        object(inLiteral, "T20KFH", 12);
    }
    // The service's folder: in the work folder, on Windows in the program's fixed folder.
    std::string workFolder(const std::string& name) const {
#ifdef _WIN32
        // On Windows the folder is fixed and ignores FTemp2.
        return "C:\\VELTAR\\ZEMOSLUZBA_" + name + "\\";
#else
        return (t.dir / "work" / ("ZEMOSLUZBA_" + name)).string() + "/";
#endif
    }
};

TEST_F(CatalogueTest, ListsTheDatabasesWithBothMarkersAndTheirServices) {
    // master answers no marker query, so it is dropped from the list.
    t.server.onQuery("select name from sys.databases order by name", rows({"name"}, {{"master"},
                                                                   {"FIRMA"},
                                                                   {"NEUPLNA"},
                                                                   {"DRUHA"}}));
    // A database whose owner has no login leaves sp_helpdb's owner column empty, which its work
    // table refuses: 515, severity 16 (learn.microsoft.com: Database Engine errors, 515).
    t.server.failWith("sp_helpdb", 515,
                      "Cannot insert the value NULL into column 'owner', table '#spdbdesc'; column does not allow "
                      "nulls. INSERT fails.");
    // The failing sp_helpdb must not stop the listing, because FIRMA and DRUHA still appear.
    applicationDatabase("[FIRMA]");
    applicationDatabase("[DRUHA]");
    // One marker alone is not enough, so NEUPLNA is left out.
    object("[NEUPLNA]", "C0000", 13);   // without T20KFH
    t.server.onQuery(serviceQuery("[FIRMA]", "[FIRMA]"),
                     rows({"CESTASLUZBY"}, {{"  SRV-APP\\C:\\ZEMO\\Sluzba\\ZemoSluzba.exe "}}));
    s.FBackupINI = false;

    catalogue.listDatabases();

    // The list keeps the server's order, minus the databases lacking a marker.
    EXPECT_EQ(t.ui->views.choice.databases, (std::vector<std::string>{"FIRMA", "DRUHA"}));
    ASSERT_EQ(s.FSeznamDBZemo.size(), 2u);
    const DBZemo withService{"FIRMA", false, true, "C:\\ZEMO\\Sluzba\\", true, "ZEMOSluzba_FIRMA", "SRV-APP"};
    // With no service found, the folder falls back to workFolder and the host is empty.
    const DBZemo withoutService{"DRUHA", false, true, workFolder("DRUHA"), false, "ZEMOSluzba_DRUHA", ""};
    EXPECT_EQ(s.FSeznamDBZemo[0], withService);
    EXPECT_EQ(s.FSeznamDBZemo[1], withoutService);

    EXPECT_EQ(t.ui->views.pages.current(), Page::choice);
    EXPECT_FALSE(t.ui->views.start.listingOffered);
    EXPECT_FALSE(t.app->log.errorsGoToLogOnly());   // log-only for the listing alone; the run follows the choice shown
    EXPECT_EQ(t.ui->views.run.errorMode, ErrorMode::logOnly);
    EXPECT_EQ(t.ui->cursor, Ui::Cursor::Default);
    // The lock was taken before the listing, and the version check came at the end.
    const auto sent = t.server.sql();
    // Gives the index of the first statement that contains the fragment, or sent.size() when none
    // does.
    const auto position = [&](const std::string& fragment) {
        return std::find_if(sent.begin(), sent.end(), [&](const std::string& q) { return q.find(fragment) != std::string::npos; }) -
               sent.begin();
    };
    EXPECT_LT(position("INTO ##ZEMOREINSTALACE"), position("select name from sys.databases order by name"));
    // The version query is the last statement of the listing.
    EXPECT_EQ(position("SERVERPROPERTY ('productversion')"), static_cast<long>(sent.size()) - 1);
}

TEST_F(CatalogueTest, HostileNamesAreListedShownAndHandledAsNames) {
    t.server.onQuery("select name from sys.databases order by name", rows({"name"}, {{kHostile}, {"Fi'rma"}}));
    // Inside brackets the closing bracket is doubled, so the whole text stays one identifier.
    applicationDatabase("[x]]; DROP DATABASE y --]");
    applicationDatabase("[Fi''rma]");

    catalogue.listDatabases();

    EXPECT_EQ(t.ui->views.choice.databases, (std::vector<std::string>{kHostile, "Fi'rma"}));
    EXPECT_EQ(t.server.countContaining(serviceQuery("[x]]; DROP DATABASE y --]", "[x]]; DROP DATABASE y --]")), 1);
    EXPECT_EQ(t.server.countContaining(serviceQuery("[Fi'rma]", "[Fi''rma]")), 1);
    // The folder name keeps the apostrophe as it is.
    EXPECT_EQ(s.FSeznamDBZemo[1].CestaSluzba, workFolder("Fi'rma"));
    EXPECT_EQ(s.FSeznamDBZemo[0].NazevSluzby, "ZEMOSluzba_" + kHostile);

    // Every statement names the database only inside quotes or brackets.
    for (const auto& statement : t.server.sql())
        EXPECT_EQ(statement.find("DROP DATABASE y --."), std::string::npos) << statement;

    // The hostile name, chosen, is looked up through a literal and never spliced in as code.
    t.chooseCurrentDatabase(0);
    catalogue.showCurrentDatabase();
    EXPECT_EQ(t.ui->views.choice.database, kHostile);
    EXPECT_EQ(t.server.countContaining("where name=N'x]; DROP DATABASE y --'"), 1);
}

TEST_F(CatalogueTest, ServiceFolderNeverLeavesTheWorkFolder) {
    t.server.onQuery("select name from sys.databases order by name", rows({"name"}, {{"a/../../b"}}));
    applicationDatabase("[a/../../b]");
    catalogue.listDatabases();
    ASSERT_EQ(s.FSeznamDBZemo.size(), 1u);
    // Slashes become underscores, so ".." can't climb out of the work folder.
    EXPECT_EQ(s.FSeznamDBZemo[0].CestaSluzba, workFolder("a_.._.._b"));
}

TEST_F(CatalogueTest, ACancelledLoginOrAHeldLockLeavesTheStartPage) {
    s.FSeznamDBZemo = {DBZemo{"PREDCHOZI"}};
    t.ui->views.pages.show(Page::start);

    // The closed master connection stands for a cancelled login. Nothing is sent and the start
    // page stays.
    s.ADC_master->close();   // no login dialog answers: the login is cancelled
    catalogue.listDatabases();
    EXPECT_TRUE(t.ui->views.start.listingOffered);
    EXPECT_EQ(t.ui->views.pages.current(), Page::start);
    EXPECT_TRUE(t.server.sql().empty());

    s.ADC_master->open();
    t.server.clear();
    // A non-null id means another installer holds the lock. The listing stops, closes the
    // connection and keeps the previous list.
    t.server.onQuery("SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')", rows({""}, {{99}}));
    catalogue.listDatabases();
    EXPECT_TRUE(t.ui->views.start.listingOffered);
    EXPECT_EQ(t.ui->views.pages.current(), Page::start);
    EXPECT_FALSE(s.ADC_master->connected());
    EXPECT_EQ(t.server.countContaining("sys.databases order by name"), 0);
    // The list from before the refused attempt is left as it was.
    EXPECT_EQ(s.FSeznamDBZemo.size(), 1u);
}

TEST_F(CatalogueTest, TheListingLogsItsErrorsOnlyAndARefusedRestoreAfterItIsShown) {
    t.app->log.sendErrorsToLogOnly(false);
    t.server.onQuery("SERVERPROPERTY ('productversion')", rows({"VERSION"}, {{"15.0.2000.5"}}));
    // 229 is a permission error. The listing logs it and shows nothing.
    t.server.failWith("select name from sys.databases order by name", 229, "The SELECT permission was denied on the object 'databases'.");
    catalogue.listDatabases();
    // The streamed caption and text show any box that appeared by mistake.
    EXPECT_TRUE(t.ui->messages.empty()) << t.ui->messages[0].caption << t.ui->messages[0].text;
    EXPECT_TRUE(t.logHas("The SELECT permission was denied on the object"));
    EXPECT_FALSE(t.app->log.errorsGoToLogOnly());
    EXPECT_EQ(t.ui->views.run.errorMode, ErrorMode::logOnly);   // the reinstallation's choice, shown on its page

    // Back on the start page: a new database the server refuses.
    t.dir.write("zData_Demo.bak", "template");
    // These rules let the demo restore reach its RESTORE DATABASE, so the failure there comes from
    // the server.
    t.server.onQuery("SELECT SUBSTRING(physical_name, 1, CHARINDEX(N'master.mdf'", rows({"folder"}, {{"D:\\SQLData\\"}}));
    t.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{"PC01"}}));
    t.server.onQuery("RESTORE FILELISTONLY", rows({"LogicalName", "PhysicalName", "Type"},
                                                  {{"zData_Demo_2000_Data", "x.mdf", "D"}, {"zData_Demo_2000_log", "x.ldf", "L"}}));
    // This restore refusal runs after the listing, and its error is shown in a box.
    t.server.failWith("RESTORE DATABASE", 1801, "Database 'zData_Demo' already exists.");
    t.app->newDatabase.createDemoDatabase();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_NE(t.ui->messages[0].text.find("already exists"), std::string::npos) << t.ui->messages[0].text;

    // A cancelled login is a way out too.
    s.ADC_master->close();
    // Leaving through a cancelled login also turns log-only mode back off.
    catalogue.listDatabases();
    EXPECT_FALSE(t.app->log.errorsGoToLogOnly());

    // The reinstallation reports as its page's choice says.
    t.ui->answers = {true};
    // With the run page set to log only, starting the reinstallation switches errors to the log.
    t.app->workflow.startReinstallation();
    EXPECT_TRUE(t.app->log.errorsGoToLogOnly());
    t.app->log.sendErrorsToLogOnly(false);
}

TEST_F(CatalogueTest, OfficeRuleMarksNoDatabaseForTheService) {
    t.writeIni("[SQL]\nOFFICENET=10.1.\nOFFICESERVER=TESTSQL\n");
    t.os.ip = "10.1.5.20";
    // The server name matches OFFICESERVER with different case, and the address starts with
    // OFFICENET, so the office rule applies.
    s.FServer = "testsql";
    t.server.onQuery("select name from sys.databases order by name", rows({"name"}, {{"FIRMA"}}));
    applicationDatabase("[FIRMA]");
    catalogue.listDatabases();
    // Under the office rule the whole listing is marked so that no database gets a service
    // installed.
    EXPECT_TRUE(s.FNeSluzbaini);
    ASSERT_EQ(s.FSeznamDBZemo.size(), 1u);
    EXPECT_FALSE(s.FSeznamDBZemo[0].InstalSluzba);
}

TEST(ServiceLocation, SplitsHostAndProgramFolder) {
    struct Case { std::string reported, host, folder; };
    const std::vector<Case> cases{
        {"SRV-APP\\C:\\ZEMO\\Sluzba\\ZemoSluzba.exe", "SRV-APP", "C:\\ZEMO\\Sluzba\\"},
        {"PC\\D:\\sluzba.exe", "PC", "D:\\"},
        {"PC\\sluzba.exe", "PC", ""},
    };
    for (const auto& k : cases) {
        // The host is the text before the first backslash and the folder runs up to the last one.
        // With only a file name after the host, the folder is empty.
        const ServiceLocation location = splitServiceLocation(k.reported);
        EXPECT_EQ(location.host, k.host) << k.reported;
        EXPECT_EQ(location.folder, k.folder) << k.reported;
    }
}

// Two prepared databases: PRVNI, whose service is installed on " pc01 ", and DRUHA, which has
// none, at compatibility levels 150 and 100.
struct PanelTest : CatalogueTest {
    void SetUp() override {
        CatalogueTest::SetUp();
        s.FSeznamDBZemo = {
            DBZemo{"PRVNI", true, true, "C:\\ZEMO\\", true, "ZEMOSluzba_PRVNI", " pc01 "},
            DBZemo{"DRUHA", false, true, workFolder("DRUHA"), false, "ZEMOSluzba_DRUHA", ""},
        };
        t.app->selection.listDatabases({"PRVNI", "DRUHA"});
        // The level query is matched by the quoted name in its WHERE clause.
        t.server.onQuery("where name=N'PRVNI'", rows({"compatibility_level"}, {{150}}));
        t.server.onQuery("where name=N'DRUHA'", rows({"compatibility_level"}, {{100}}));
    }
};

TEST_F(PanelTest, ClickingTheRunListShowsTheCurrentItemOfTheChoiceList) {
    t.chooseCurrentDatabase(1);
    t.ui->setItems("dx_seznam", {"PRVNI"});
    // The run list points at PRVNI, but the panel follows the choice list's current item.
    t.ui->setValue("dx_seznam", 0);

    catalogue.showCurrentDatabase();

    EXPECT_EQ(t.ui->views.choice.database, "DRUHA");
    EXPECT_EQ(t.ui->views.choice.level, "100");
    EXPECT_TRUE(t.ui->views.choice.levelRaiseOffered);
    EXPECT_FALSE(t.ui->views.choice.backup);
    EXPECT_TRUE(t.ui->views.choice.service.install);
    EXPECT_FALSE(t.ui->views.choice.service.installed);
    EXPECT_EQ(t.ui->views.choice.service.folder, workFolder("DRUHA"));
    // Showing the panel creates the service folder on disk.
    EXPECT_TRUE(std::filesystem::is_directory(pathFromUtf8(workFolder("DRUHA"))));
    EXPECT_TRUE(t.ui->views.choice.service.actionEnabled);   // installed from here
    EXPECT_EQ(t.ui->views.choice.service.host, "");
    EXPECT_FALSE(t.app->databases.fillingPanel());
}

TEST_F(PanelTest, ARunningServiceCanBeRemovedOnlyOnItsOwnComputer) {
    t.chooseCurrentDatabase(0);
    catalogue.showCurrentDatabase();
    EXPECT_EQ(t.ui->views.choice.level, "150");
    EXPECT_FALSE(t.ui->views.choice.levelRaiseOffered);
    EXPECT_TRUE(t.ui->views.choice.service.installed);
    EXPECT_TRUE(t.ui->views.choice.service.actionEnabled);
    // The host is shown as stored, blanks included.
    EXPECT_EQ(t.ui->views.choice.service.host, " pc01 ");

    // On a computer other than the service's host, the action to remove the running service is
    // disabled.
    t.os.computer = "JINY-PC";
    catalogue.showCurrentDatabase();
    EXPECT_FALSE(t.ui->views.choice.service.actionEnabled);
}

// With version 8 the panel is cleared and no statement is sent.
TEST_F(PanelTest, AVersion8ServerLeavesThePanelEmpty) {
    s.FVerze = 8;
    t.chooseCurrentDatabase(1);
    catalogue.showCurrentDatabase();
    EXPECT_EQ(t.ui->views.choice.database, "");
    EXPECT_EQ(t.ui->views.choice.service.folder, "");
    EXPECT_TRUE(t.server.sql().empty());
    EXPECT_FALSE(t.app->databases.fillingPanel());
}

}  // namespace
}  // namespace vz
