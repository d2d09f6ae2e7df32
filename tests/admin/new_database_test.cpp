/*
 * Tests creating a database from the template backup zData_Demo.bak. The flow obtains the template
 * (beside the program, unpacked from zData_Demo.zip through the work folder FTemp2, or downloaded
 * from DEMOURL), asks the server for its data folder, and reads the backup's file list with
 * RESTORE FILELISTONLY. It then builds the statement with restoreStatement, runs it on master and
 * reports. The fixtures script the data folder, machine name and file list answers; the tests
 * check the restore text, the messages, files left on disk and, for the unattended /novadatabaze
 * start, the closed window and the exit status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "admin/new_database.h"
#include "app/startup.h"
#include "fakes/file_size_limit.h"
#include "fakes/http_server.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::rows;

// The start of the data folder query, used both to script its answer and to count how often it was
// sent.
constexpr char kDataFolderQuery[] = "SELECT SUBSTRING(physical_name, 1, CHARINDEX(N'master.mdf'";

// The template's files as the backup names them.
const std::vector<BackupFile> kTemplateFiles{{"zData_Demo_2000_Data", 'D'}, {"zData_Demo_2000_log", 'L'}};

// The restore that is expected for a database name, with the data folder fixed at D:\SQLData\.
std::string statementLike(const fs::path& templateFile, const std::string& name) {
    return restoreStatement(name, templateFile.string(), "D:\\SQLData\\", kTemplateFiles);
}

// RESTORE FILELISTONLY (RESTORE Statements - FILELISTONLY, Transact-SQL): one row per file of the
// backup, LogicalName nvarchar(128), PhysicalName nvarchar(260), Type char(1) (L, D, F, S).
db::ResultSet fileList(const std::vector<std::vector<db::Value>>& files) {
    return rows({"LogicalName", "PhysicalName", "Type"}, files);
}

// Writes an archive with one entry, replacing any file already there. The buffer is not handed to
// libzip to free, and content outlives zip_close because both stay in this call. A failed ASSERT
// returns from this void helper early.
void writeZip(const fs::path& archive, const std::string& entry, const std::string& content) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    zip_source_t* source = zip_source_buffer(z, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(z, entry.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(z), 0);
}

class NewDatabaseTest : public ::testing::Test {
protected:
    // Every test here gets an existing work folder, a data folder answer, a machine name and the
    // two-file list of the template.
    NewDatabaseTest() {
        t.app->state.FTemp2 = (t.dir / "work").string();
        fs::create_directory(t.app->state.FTemp2);
        t.server.onQuery(kDataFolderQuery, rows({"folder"}, {{"D:\\SQLData\\"}}));
        t.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{"PC01"}}));
        t.server.onQuery("RESTORE FILELISTONLY FROM DISK = ",
                         fileList({{"zData_Demo_2000_Data", "C:\\Old\\zData.mdf", "D"},
                                   {"zData_Demo_2000_log", "C:\\Old\\zData.ldf", "L"}}));
    }
    std::vector<std::string> restores() const { return t.server.sqlContaining("RESTORE DATABASE"); }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : t.ui->messages) out.push_back(m.text);
        return out;
    }

    test::TestApp t;
    // The template's place beside the program, in the test's folder.
    fs::path templateFile = t.dir / "zData_Demo.bak";
};

TEST(RestoreStatement, FourLinesWithTheFilesInTheServersDataFolder) {
    // The database name stands in brackets, and the disk path sits in an N'...' literal with
    // apostrophes doubled. The data file goes to the data folder as <name>.mdf and the log as
    // <name>.ldf. The padding spaces, CRLF line ends and the closing ",STATS " are part of the
    // expected text.
    EXPECT_EQ(restoreStatement("zData_Demonova", "C:\\ZEMO\\zData_Demo.bak", "D:\\SQLData\\", kTemplateFiles),
              " RESTORE DATABASE [zData_Demonova]           \r\n"
              " FROM DISK = N'C:\\ZEMO\\zData_Demo.bak'            \r\n"
              "with MOVE N'zData_Demo_2000_Data' TO N'D:\\SQLData\\zData_Demonova.mdf' ,\r\n"
              " MOVE N'zData_Demo_2000_log' TO N'D:\\SQLData\\zData_Demonova.ldf' ,STATS ");
    // Apostrophes stay inside their literals.
    EXPECT_EQ(restoreStatement("O'Neil", "C:\\Jana's\\zData_Demo.bak", "D:\\SQLData\\", kTemplateFiles),
              " RESTORE DATABASE [O'Neil]           \r\n"
              " FROM DISK = N'C:\\Jana''s\\zData_Demo.bak'            \r\n"
              "with MOVE N'zData_Demo_2000_Data' TO N'D:\\SQLData\\O''Neil.mdf' ,\r\n"
              " MOVE N'zData_Demo_2000_log' TO N'D:\\SQLData\\O''Neil.ldf' ,STATS ");
}

TEST(RestoreStatement, EveryFileOfTheBackupIsMovedUnderItsOwnLogicalName) {
    // The first data file becomes .mdf and the log .ldf. A further data file gets a number, here
    // Firma_2.ndf, so no two files share a target.
    EXPECT_EQ(restoreStatement("Firma", "C:\\ZEMO\\zData_Demo.bak", "D:\\SQLData\\",
                               {{"Demo", 'D'}, {"Demo_log", 'L'}, {"Demo_archiv", 'D'}}),
              " RESTORE DATABASE [Firma]           \r\n"
              " FROM DISK = N'C:\\ZEMO\\zData_Demo.bak'            \r\n"
              "with MOVE N'Demo' TO N'D:\\SQLData\\Firma.mdf' ,\r\n"
              " MOVE N'Demo_log' TO N'D:\\SQLData\\Firma.ldf' ,\r\n"
              " MOVE N'Demo_archiv' TO N'D:\\SQLData\\Firma_2.ndf' ,STATS ");
}

// The restore names the files the backup has, and a backup the server cannot read or whose
// files cannot be restored into the data folder is refused before the restore.
// A server with its data folder and the template beside the program; the list of the backup's
// files as each case gives it.
struct TemplateRestoreWorld {
    // Like the fixture but without a FILELISTONLY answer, which each case scripts itself.
    TemplateRestoreWorld() {
        t.app->state.FTemp2 = (t.dir / "work").string();
        fs::create_directory(t.app->state.FTemp2);
        t.server.onQuery(kDataFolderQuery, rows({"folder"}, {{"D:\\SQLData\\"}}));
        t.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{"PC01"}}));
        t.dir.write("zData_Demo.bak", "template");
    }
    test::TestApp t;
};

TEST(NewDatabaseTemplate, TheTemplatesFilesComeFromTheServersListOfTheBackup) {
    struct Case {
        const char* name;
        std::function<void(test::FakeServer&)> list;
        std::string restoreHas;   // empty: no restore
        std::string told;
    };
    // The names come from the list, not from kTemplateFiles. An unreadable backup (3201) or a file
    // of type S stops the run before any restore, and the last message names the reason.
    const Case cases[] = {
        {"names of a newer template",
         [](test::FakeServer& s) {
             s.onQuery("RESTORE FILELISTONLY", fileList({{"ZEMO_Data", "x.mdf", "D"}, {"ZEMO_Log", "x.ldf", "L"}}));
         },
         "with MOVE N'ZEMO_Data' TO N'D:\\SQLData\\zData_Demo.mdf' ,\r\n MOVE N'ZEMO_Log' TO", "Databáze zData_Demo založena "},
        // The backup cannot be read: "Cannot open backup device" (3201, severity 16).
        {"unreadable",
         [](test::FakeServer& s) {
             s.failWith("RESTORE FILELISTONLY", 3201,
                        "Cannot open backup device 'C:\\ZEMO\\zData_Demo.bak'. Operating system error 5(Access is denied.).");
         },
         "", "Server nepřečetl soubory vzorové zálohy "},
        {"a file stream",
         [](test::FakeServer& s) {
             s.onQuery("RESTORE FILELISTONLY",
                       fileList({{"D1", "x.mdf", "D"}, {"L1", "x.ldf", "L"}, {"Dokumenty", "C:\\fs", "S"}}));
         },
         "", "obsahuje soubor Dokumenty (typ S), který se neumí obnovit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateRestoreWorld w;
        c.list(w.t.server);
        w.t.app->newDatabase.createDemoDatabase();
        const auto restored = w.t.server.sqlContaining("RESTORE DATABASE");
        if (c.restoreHas.empty()) {
            EXPECT_TRUE(restored.empty());
        } else {
            ASSERT_EQ(restored.size(), 1u);
            EXPECT_NE(restored[0].find(c.restoreHas), std::string::npos) << restored[0];
        }
        ASSERT_FALSE(w.t.ui->messages.empty());
        EXPECT_NE(w.t.ui->messages.back().text.find(c.told), std::string::npos) << w.t.ui->messages.back().text;
    }
}

TEST_F(NewDatabaseTest, DemoFromTheTemplateBesideTheProgram) {
    t.dir.write("zData_Demo.bak", "template");
    // The address points at a port nothing listens on, so the run passes only because the template
    // beside the program is used without a download window.
    t.writeIni("[SQL]\nDEMOURL=http://127.0.0.1:1/never\n");
    t.app->newDatabase.createDemoDatabase();
    EXPECT_EQ(restores(), std::vector<std::string>{statementLike(templateFile, "zData_Demo")});
    // The restore is the only statement sent to master, and the cursor is back to default
    // afterwards.
    EXPECT_EQ(t.server.statementsOn("master"), std::vector<std::string>{statementLike(templateFile, "zData_Demo")});
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Databáze zData_Demo založena "});
    EXPECT_EQ(t.ui->downloadWindowsCreated, 0);
    EXPECT_TRUE(t.ui->databaseNamesAsked.empty());
    EXPECT_EQ(t.ui->cursor, Ui::Cursor::Default);
}

TEST_F(NewDatabaseTest, ProductionDatabaseNamedByTheOperator) {
    t.dir.write("zData_Demo.bak", "template");
    t.ui->databaseNames = {std::string("Skola")};
    t.app->newDatabase.createProductionDatabase();
    // The operator is offered zData_Demonova as the name. Cancelling (nothing returned) ends the
    // second call with no restore and no new message.
    EXPECT_EQ(t.ui->databaseNamesAsked, std::vector<std::string>{"zData_Demonova"});
    EXPECT_EQ(restores(), std::vector<std::string>{statementLike(templateFile, "Skola")});
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Databáze Skola založena "});

    t.ui->databaseNames = {std::nullopt};   // "Ukončit"
    t.app->newDatabase.createProductionDatabase();
    EXPECT_EQ(restores().size(), 1u);
    EXPECT_EQ(t.ui->messages.size(), 1u);
}

TEST_F(NewDatabaseTest, NamesThatWouldLeaveTheDataFolderAreRefusedOthersAreQuoted) {
    t.dir.write("zData_Demo.bak", "template");
    // Path pieces, a drive prefix, outer spaces, an empty name, a wildcard and braces are each
    // refused with newDatabaseNameProblem's text. No data folder query is sent, so the check comes
    // before the server is asked.
    for (const std::string name : {"..\\..\\Windows\\x", "a/b", "C:x", " Skola", "Skola ", "", "a*b", "x{fn 1}"}) {
        SCOPED_TRACE(name);
        t.ui->messages.clear();
        t.ui->databaseNames = {name};
        t.app->newDatabase.createProductionDatabase();
        ASSERT_EQ(t.ui->messages.size(), 1u);
        EXPECT_EQ(t.ui->messages[0].text, newDatabaseNameProblem(name));
        EXPECT_FALSE(t.ui->messages[0].text.empty());
    }
    EXPECT_TRUE(restores().empty());
    EXPECT_EQ(t.server.countContaining(kDataFolderQuery), 0);

    // A name with "]" and ";" is accepted. The ']' is doubled inside the brackets, so the 43
    // characters checked cover the whole bracketed name.
    t.ui->databaseNames = {std::string("x]; DROP DATABASE y;--")};
    t.app->newDatabase.createProductionDatabase();
    ASSERT_EQ(restores().size(), 1u);
    EXPECT_EQ(restores()[0].substr(0, 43), " RESTORE DATABASE [x]]; DROP DATABASE y;--]");
}

TEST_F(NewDatabaseTest, ArchiveIsUnpackedAndTheTemplateKeptBesideTheProgram) {
    // The entry is unpacked into the work folder and then moved beside the program. The archive is
    // kept, the work folder copy is gone, and no download window appears.
    writeZip(t.dir / "zData_Demo.zip", "zData_Demo.bak", "template from the archive");
    t.app->newDatabase.createDemoDatabase();
    EXPECT_EQ(t.dir.read("zData_Demo.bak"), "template from the archive");
    EXPECT_FALSE(fs::exists(t.dir / "work" / "zData_Demo.bak"));
    EXPECT_TRUE(fs::exists(t.dir / "zData_Demo.zip"));
    EXPECT_EQ(restores(), std::vector<std::string>{statementLike(templateFile, "zData_Demo")});
    EXPECT_EQ(t.ui->downloadWindowsCreated, 0);
}

// A work folder refused at start-up: the archive is not unpacked anywhere and nothing is restored.
TEST_F(NewDatabaseTest, WithoutAWorkFolderTheArchiveIsNotUnpacked) {
    // An empty FTemp2 stands for a work folder refused at start-up.
    t.app->state.FTemp2.clear();
    writeZip(t.dir / "zData_Demo.zip", "zData_Demo.bak", "template from the archive");
    t.app->newDatabase.createDemoDatabase();
    EXPECT_FALSE(fs::exists(templateFile));
    EXPECT_TRUE(restores().empty());
    ASSERT_FALSE(t.ui->messages.empty());
    EXPECT_NE(t.ui->messages.back().text.find("nelze rozbalit: pracovní složka programu není k dispozici"),
              std::string::npos)
        << t.ui->messages.back().text;
}

TEST_F(NewDatabaseTest, MissingTemplateIsDownloadedFromTheConfiguredAddress) {
    test::LoopbackHttpServer web;
    // The path asks the loopback server for a body whose size, 2500000 bytes, the test then finds
    // in the saved template.
    t.writeIni("[SQL]\nDEMOURL=" + web.url("/file/2500000") + "\n");
    t.app->newDatabase.createDemoDatabase();
    EXPECT_EQ(t.ui->downloadWindowsCreated, 1);
    EXPECT_EQ(t.dir.read("zData_Demo.bak").size(), 2500000u);
    EXPECT_EQ(restores(), std::vector<std::string>{statementLike(templateFile, "zData_Demo")});
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Databáze zData_Demo založena "});
}

TEST_F(NewDatabaseTest, FailedDownloadEndsWithTheDownloadMessageOnly) {
    test::LoopbackHttpServer web;
    // The "/drop/" path breaks the transfer. The single message starts with "Chyba při stahování
    // ", no partial template remains, and nothing is restored. rfind(text, 0) == 0 tests for a
    // prefix.
    t.writeIni("[SQL]\nDEMOURL=" + web.url("/drop/3000000") + "\n");
    t.app->newDatabase.createDemoDatabase();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text.rfind("Chyba při stahování ", 0), 0u);
    EXPECT_FALSE(fs::exists(templateFile));
    EXPECT_TRUE(restores().empty());
}

TEST_F(NewDatabaseTest, WithoutAnAddressTheOperatorIsToldWhichSettingToFill) {
    // With no template, no archive and no DEMOURL, the one message names the setting and no
    // download starts.
    t.app->newDatabase.createDemoDatabase();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_NE(t.ui->messages[0].text.find("DEMOURL"), std::string::npos);
    EXPECT_EQ(t.ui->downloadWindowsCreated, 0);
    EXPECT_TRUE(restores().empty());
}

TEST_F(NewDatabaseTest, ExistingDatabaseEndsWithTheServersErrorAndNoSuccess) {
    t.dir.write("zData_Demo.bak", "template");
    // Error 1801 on the restore gives one message with the SQL error caption and the server's
    // text, and no success message.
    t.server.failWith("RESTORE DATABASE", 1801, "Database 'zData_Demo' already exists. Choose a different database name.");
    t.app->newDatabase.createDemoDatabase();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].caption.rfind("Chyba u SQL prikazu", 0), 0u);
    EXPECT_NE(t.ui->messages[0].text.find("already exists"), std::string::npos);
}

// A plain TestApp without the fixture's answers: an empty data folder answer stops the run with
// this exact text before any file list or restore.
TEST(NewDatabase, AnEmptyAnswerForTheDataFolderIsToldAndNothingIsRestored) {
    test::TestApp t;
    t.dir.write("zData_Demo.bak", "template");
    t.server.onQuery(kDataFolderQuery, rows({"folder"}, {}));
    t.app->newDatabase.createDemoDatabase();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text,
              "Složku datových souborů serveru se nepodařilo zjistit (server nevrátil umístění databáze master). Instalace přerušena");
    EXPECT_TRUE(t.server.sqlContaining("RESTORE DATABASE").empty());
}

TEST_F(NewDatabaseTest, AnErrorThatEscapesLeavesBothButtonsAndTheCursorUsable) {
    t.dir.write("zData_Demo.bak", "template");
    // failOther makes the next restore fail once with an error that is not a SQL one. It escapes
    // createDemoDatabase, yet the cursor is reset and both creation commands still work
    // afterwards.
    t.server.failOther("RESTORE DATABASE", "the driver gave up", 1);
    EXPECT_THROW(t.app->newDatabase.createDemoDatabase(), std::exception);
    EXPECT_EQ(t.ui->cursor, Ui::Cursor::Default);

    t.ui->messages.clear();
    t.ui->databaseNames = {std::string("Skola")};
    t.app->newDatabase.createProductionDatabase();
    EXPECT_EQ(restores().back(), statementLike(templateFile, "Skola"));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Databáze Skola založena "});
    t.app->newDatabase.createDemoDatabase();
    EXPECT_EQ(restores().back(), statementLike(templateFile, "zData_Demo"));
}

// The work folder on another file system (tmpfs), so the unpacked backup is copied, not renamed.
TEST_F(NewDatabaseTest, ACopyFromAnotherDriveThatFailsHalfWayLeavesNoShortTemplate) {
    // The process id keeps the folder name apart from other runs. The test is skipped unless
    // /dev/shm lies on a different device (st_dev) from the test folder, because only then must
    // the move copy.
    const fs::path otherDrive = fs::path("/dev/shm") / ("vz-new-database-" + std::to_string(::getpid()));
    struct stat here {}, there {};
    if (::stat("/dev/shm", &there) != 0 || ::stat(t.dir.path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    fs::create_directory(otherDrive);
    t.app->state.FTemp2 = otherDrive.string();
    // The archive's own entry is small; the backup already unpacked there is large.
    writeZip(t.dir / "zData_Demo.zip", "readme.txt", "x");
    std::ofstream(otherDrive / "zData_Demo.bak") << std::string(200000, 'b');

    // A file size limit makes every write past 64 KiB fail, as a full disk does.
    {
        // The limit holds only inside this block, so the second attempt below has room again.
        const test::FileSizeLimit limit(65536);
        t.app->newDatabase.createDemoDatabase();
    }

    // No file whose name starts with zData_Demo.bak is left, neither the template nor a partial
    // copy under a longer name.
    EXPECT_FALSE(fs::exists(templateFile));
    for (const auto& entry : fs::directory_iterator(t.dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("zData_Demo.bak", 0), std::string::npos) << entry.path();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    // The one message names both paths and ends with the system's reason after ": ".
    EXPECT_EQ(t.ui->messages[0].text.rfind("Vzorovou zálohu " + (otherDrive / "zData_Demo.bak").string() +
                                               " nelze přesunout do " + templateFile.string() + ": ", 0),
              0u)
        << t.ui->messages[0].text;
    EXPECT_TRUE(restores().empty());

    // With room again the move succeeds and the whole template is kept.
    t.ui->messages.clear();
    // The whole 200000 bytes arrive, the source in the work folder is removed, and the single
    // restore is the first one in this test.
    t.app->newDatabase.createDemoDatabase();
    EXPECT_EQ(fs::file_size(templateFile), 200000u);
    EXPECT_FALSE(fs::exists(otherDrive / "zData_Demo.bak"));
    EXPECT_EQ(restores().size(), 1u);
    fs::remove_all(otherDrive);
}

// The unattended creation, from the command line to the closed window and the exit status.
class NovaDatabaze : public ::testing::Test {
protected:
    // The ini gives the server and the AUTOSTART login. The destructor puts back the working
    // directory saved here, since one case removes the template through current_path.
    NovaDatabaze() : cwd_(fs::current_path()) {
        t.writeIni("[SQL]\nSERVER=SRV\n[AUTOSTART]\nUSER=sa\nPASSWORD=Tajne-heslo1\n");
        t.server.onQuery(kDataFolderQuery, rows({"folder"}, {{"D:\\SQLData\\"}}));
        t.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{"PC01"}}));
        t.server.onQuery("RESTORE FILELISTONLY FROM DISK = ",
                         fileList({{"zData_Demo_2000_Data", "C:\\Old\\zData.mdf", "D"},
                                   {"zData_Demo_2000_log", "C:\\Old\\zData.ldf", "L"}}));
    }
    ~NovaDatabaze() override { fs::current_path(cwd_); }

    // The start is posted twice, but only one run may be posted. No message, question or download
    // window may appear, and the password must never reach the log.
    void run(std::vector<std::string> parameters) {
        t.app->startup.initialize(parameters, "DATECOMPILE:202412130900");
        t.app->startup.postUnattendedStart();
        t.app->startup.postUnattendedStart();
        EXPECT_EQ(t.ui->runPosted(), 1);
        EXPECT_TRUE(t.ui->closed);
        // Nobody is there to answer: nothing may wait for the operator.
        EXPECT_TRUE(t.ui->messages.empty()) << t.ui->messages[0].text;
        EXPECT_TRUE(t.ui->questions.empty());
        EXPECT_EQ(t.ui->downloadWindowsCreated, 0);
        EXPECT_FALSE(t.logHas("Tajne-heslo1"));
    }

    fs::path cwd_;
    test::TestApp t{false};
};

// The template is present, so the named database is restored and the exit status is 0.
TEST_F(NovaDatabaze, CreatesTheNamedDatabaseAndExitsWithZero) {
    t.dir.write("zData_Demo.bak", "template");
    run({"/novadatabaze", "Skola"});
    EXPECT_EQ(t.server.sqlContaining("RESTORE DATABASE"),
              std::vector<std::string>{statementLike(t.dir / "zData_Demo.bak", "Skola")});
    EXPECT_TRUE(t.logHas("Databáze Skola založena"));
    EXPECT_EQ(programExitStatus(t.app->state), 0);
}

TEST_F(NovaDatabaze, DownloadsTheMissingTemplate) {
    test::LoopbackHttpServer web;
    t.writeIni("[SQL]\nSERVER=SRV\nDEMOURL=" + web.url("/file/1000000") + "\n[AUTOSTART]\nUSER=sa\nPASSWORD=x\n");
    // The switch is also accepted in capitals. The download is logged with its address and is done
    // without a window.
    run({"/NOVADATABAZE", "Skola"});
    EXPECT_EQ(t.dir.read("zData_Demo.bak").size(), 1000000u);
    EXPECT_TRUE(t.logHas("Stahuji soubor " + web.url("/file/1000000")));
    EXPECT_EQ(programExitStatus(t.app->state), 0);
}

TEST_F(NovaDatabaze, EveryFailureEndsWithStatusEightAndItsReasonInTheLog) {
    struct Case {
        std::string name;
        std::function<void(test::TestApp&)> arrange;
        std::string logged;
    };
    // Each case's arrange runs after initialize and before the run starts. The cases are a refused
    // login (18456), an existing database (1801), a missing template with no DEMOURL, and a name
    // with a backslash. Each ends with ExitNewDatabaseFailed, its reason in the log and no success
    // line.
    const std::vector<Case> cases = {
        {"Skola", [](test::TestApp& a) { a.server.refuseLogin("Initial Catalog=master", 18456, "Login failed"); },
         "Server SRV odmítl přihlašovací jméno nebo heslo (chyba 18456)"},
        {"Skola", [](test::TestApp& a) { a.server.failWith("RESTORE DATABASE", 1801, "Database 'Skola' already exists."); },
         "already exists"},
        {"Skola", [](test::TestApp&) { fs::remove(fs::current_path() / "zData_Demo.bak"); }, "DEMOURL"},
        {"a\\b", [](test::TestApp&) {}, "Název databáze nesmí"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        test::TestApp a(false);
        a.writeIni("[SQL]\nSERVER=SRV\n[AUTOSTART]\nUSER=sa\nPASSWORD=x\n");
        a.dir.write("zData_Demo.bak", "template");
        a.server.onQuery(kDataFolderQuery, rows({"folder"}, {{"D:\\SQLData\\"}}));
        a.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{"PC01"}}));
        a.server.onQuery("RESTORE FILELISTONLY", fileList({{"D1", "x.mdf", "D"}, {"L1", "x.ldf", "L"}}));
        a.app->startup.initialize({"/NOVADATABAZE", c.name}, "DATECOMPILE:202412130900");
        c.arrange(a);
        a.app->startup.postUnattendedStart();
        EXPECT_EQ(a.ui->runPosted(), 1);
        EXPECT_TRUE(a.ui->closed);
        EXPECT_TRUE(a.ui->messages.empty());
        EXPECT_TRUE(a.logHas(c.logged)) << a.logText();
        EXPECT_FALSE(a.logHas("Databáze " + c.name + " založena"));
        EXPECT_EQ(programExitStatus(a.app->state), ExitNewDatabaseFailed);
    }
}

// A server that sends its headers and then nothing: the transfer ends after PRENOSTICHO seconds
// (shortened here from 60), the run with status 8 and the reason in the log, no file left.
TEST_F(NovaDatabaze, AStalledDownloadEndsWithStatusEight) {
    // PRENOSTICHO=1 shortens the allowed silence to one second, and the "/silent/" path sends
    // headers and then no body.
    test::LoopbackHttpServer web;
    t.writeIni("[SQL]\nSERVER=SRV\nPRENOSTICHO=1\nDEMOURL=" + web.url("/silent/1000000") +
               "\n[AUTOSTART]\nUSER=sa\nPASSWORD=Tajne-heslo1\n");
    run({"/NOVADATABAZE", "Skola"});
    EXPECT_TRUE(t.logHas("Chyba při stahování Server neodpověděl nebo posílal data pomaleji než 1 KiB/s po dobu 1 s")) << t.logText();
    EXPECT_EQ(programExitStatus(t.app->state), ExitNewDatabaseFailed);
    // No file whose path contains zData_Demo.bak remains in the folder after the stalled transfer.
    for (const auto& entry : fs::directory_iterator(t.dir.path()))
        EXPECT_EQ(entry.path().string().find("zData_Demo.bak"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace vz
