/*
 * Tests for ObnovaDat, which prepares the reinstallation database on the server. Each test sets up
 * a fake server, a working folder and scripted user answers. The code must pick the database that
 * carries the REI_INSTALSCRIPT marker, or else drop and recreate an unmarked one, after asking or
 * with a log entry in auto mode. It then disconnects the sessions using that database and restores
 * the backup over that database's own files. A server on another computer must read the backup
 * through a configured share or be refused before any change. Further tests cover where the backup
 * file comes from: a zip archive unpacked into the work folder, a configured name, or the default.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <optional>

#include "engine/install_database.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

// Creates or truncates the archive and stores one entry, named in UTF-8. The buffer source does
// not own content, which stays valid because zip_close writes the archive before the function
// returns. A failed ASSERT returns from this helper only, not from the calling test.
void writeArchive(const std::filesystem::path& archive, const std::string& entry, const std::string& content) {
    int error = 0;
    zip_t* z = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    zip_source_t* source = zip_source_buffer(z, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(z, entry.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(z), 0);
}

// Builds a database list with a fixed size and owner. It serves both the sys.databases query and
// sp_helpdb.
db::ResultSet databases(const std::vector<std::string>& names) {
    std::vector<std::vector<db::Value>> data;
    for (const auto& n : names) data.push_back({n, "10 MB", "sa"});
    return test::rows({"name", "db_size", "owner"}, data);
}

class InstallDatabaseTest : public ::testing::Test {
protected:
    // Every test starts with session id 55 as the tool's own connection and with the existing
    // database's physical files. The first file name carries trailing spaces. A backup file exists
    // in the test folder.
    void SetUp() override {
        t.app->state.FServer = "SRV";
        t.app->state.FJmeno = "sa";
        t.server.onQuery("select @@SPID", test::rows({"spid"}, {{55}}));
        t.server.onQuery("..sp_helpfile", test::rows({"name", "fileid", "filename"},
                                                      {{"ZDATA_INSTALC", 1, "D:\\Data\\zi.mdf  "},
                                                       {"ZDATA_INSTALC_log", 2, "D:\\Data\\zi_log.ldf"}}));
        t.dir.write("ZDATA_INSTAL.DAT", "backup");
        // The server runs on this computer (the fake system's name).
        t.server.onQuery("SERVERPROPERTY('MachineName')", test::rows({""}, {{"pc01"}}));
    }
    // Gives the backup two logical files. The restore is expected to move ZDATA_INSTAL to the .mdf
    // and ZDATA_INSTAL_log to the .ldf reported by sp_helpfile.
    void backupListsTwoFiles() {
        t.server.onQuery("RESTORE FILELISTONLY", test::rows({"LogicalName", "PhysicalName"},
                                                             {{"ZDATA_INSTAL", "C:\\x.mdf"}, {"ZDATA_INSTAL_log", "C:\\x.ldf"}}));
    }
    // Answers the marker lookup for this database with a non-null object id, which makes it count
    // as the prepared one. The return value is always true.
    bool marker(const std::string& name) {
        t.server.onQuery("select object_ID(N'[" + name + "]..REI_INSTALSCRIPT')", test::rows({"id"}, {{1077}}));
        return true;
    }
    // True only when ObnovaDat reports the preparation as done.
    bool prepare() { return t.app->installDatabase.ObnovaDat().isDone(); }
    // Collects every DROP DATABASE or CREATE DATABASE statement sent, in order.
    std::vector<std::string> changes() {
        std::vector<std::string> out;
        for (const auto& sql : t.server.sql())
            if (sql.rfind("DROP DATABASE", 0) == 0 || sql.rfind("CREATE DATABASE", 0) == 0) out.push_back(sql);
        return out;
    }
    std::string backupFile() { return (t.dir / "ZDATA_INSTAL.DAT").string(); }
    test::TestApp t;
};

// Both "zdata_instalc_x" and "ZDATA_INSTALC2" start with the prefix regardless of case. Only the
// second has the marker, so it is chosen, and no database is dropped and no question is asked.
TEST_F(InstallDatabaseTest, TheMarkedOneOfTwoPrefixedDatabasesIsUsedAndNothingDropped) {
    t.server.onQuery("select name from sys.databases order by name", databases({"zdata_instalc_x", "master", "ZDATA_INSTALC2"}));
    marker("ZDATA_INSTALC2");
    backupListsTwoFiles();
    ASSERT_TRUE(prepare());
    EXPECT_EQ(t.app->state.FNAZEVINSTAL, "ZDATA_INSTALC2");
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(t.ui->questions.empty());
    EXPECT_EQ(t.server.countContaining("EXEC [ZDATA_INSTALC2]..sp_helpfile"), 1);
    // The restore replaces the chosen database's own files. The path "D:\Data\zi.mdf  " from SetUp
    // appears without its trailing spaces.
    EXPECT_EQ(t.server.sqlContaining("RESTORE DATABASE").at(0),
              "RESTORE DATABASE [ZDATA_INSTALC2] FROM DISK=N'" + backupFile() +
                  "'WITH MOVE N'ZDATA_INSTAL' TO N'D:\\Data\\zi.mdf' , MOVE N'ZDATA_INSTAL_log' TO N'D:\\Data\\zi_log.ldf' , "
                  "replace");
    EXPECT_TRUE(t.logHas("RESTORE FILELISTONLY FROM DISK = N'" + backupFile() + "'"));
    EXPECT_TRUE(t.logHas("K-RESTORE DATABASE [ZDATA_INSTALC2]"));
    EXPECT_TRUE(t.app->state.FObnovainstal);
    // After the restore, the install connection points at the chosen database and is open.
    EXPECT_NE(t.app->state.ADC_INSTAL->connectionString().find("ZDATA_INSTALC2"), std::string::npos);
    EXPECT_TRUE(t.app->state.ADC_INSTAL->connected());
    EXPECT_EQ(t.ui->views.run.status, "");
}

// RESTORE reads the server's disk: a server on another computer gets the backup through the
// configured folder, or is refused before anything on it changes.
TEST(InstallDatabaseHandover, AServerElsewhereReadsTheBackupFromItsFolderOrIsRefusedFirst) {
    // One scenario per case. folderSet writes SLOZKAPROSERVER to the ini file. When restored is
    // false, told is the text that must appear both in the single message shown and in the
    // outcome's reason.
    struct Case {
        const char* name;
        db::Value machine;        // SERVERPROPERTY('MachineName'); null: cannot be read
        bool folderSet;
        bool restored;
        std::string told;
    };
    const Case cases[] = {
        {"elsewhere, no folder", db::Value("SQLSRV"), false, false,
         "Server SRV běží na počítači SQLSRV, ne na tomto (PC01), a zálohu z tohoto počítače nepřečte: nastavte v "
         "sekci SQL souboru vurazavur.ini klíč SLOZKAPROSERVER"},
        {"unknown, no folder", db::Value(), false, false, "Nelze zjistit, na kterém počítači server SRV běží"},
        {"elsewhere, folder", db::Value("SQLSRV"), true, true, ""},
    };
    // Each case gets a fresh TestApp, so no ini file, server rule or copy carries over between
    // cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp t;
        t.app->state.FServer = "SRV";
        t.dir.write("ZDATA_INSTAL.DAT", "backup");
        const auto share = t.dir / "share";
        std::filesystem::create_directory(share);
        if (c.folderSet) t.writeIni("[SQL]\nSLOZKAPROSERVER=" + share.string() + "\n");
        // SERVERPROPERTY (Transact-SQL): MachineName, the Windows computer the instance runs on.
        t.server.onQuery("SERVERPROPERTY('MachineName')", test::rows({""}, {{c.machine}}));
        t.server.onQuery("exec sp_helpdb", databases({"ZDATA_INSTALC"}));
        t.server.onQuery("..sp_helpfile", test::rows({"name", "fileid", "filename"},
                                                      {{"Z", 1, "D:\\Data\\zi.mdf"}, {"Z_log", 2, "D:\\Data\\zi.ldf"}}));
        t.server.onQuery("RESTORE FILELISTONLY", test::rows({"LogicalName", "PhysicalName"}, {{"Z", "x"}, {"Z_log", "y"}}));
        // A yes is queued in case a question is asked, so a refusal in the failing cases cannot
        // come from a declined question.
        t.ui->answers = {true};
        std::optional<std::string> copyAtRestore;   // the copy's content when the server read it
        // Records the copy's content at the moment the RESTORE batch arrives. This proves the copy
        // was on the share while the server read it. Returning std::nullopt leaves the answer to
        // the other rules.
        t.server.on([&](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
            if (b.sql.rfind("RESTORE DATABASE", 0) == 0 && std::filesystem::exists(share / "ZDATA_INSTAL.DAT"))
                copyAtRestore = t.dir.read("share/ZDATA_INSTAL.DAT");
            return std::nullopt;
        });

        const Outcome outcome = t.app->installDatabase.ObnovaDat();
        EXPECT_EQ(outcome.isDone(), c.restored) << outcome.reason;
        const auto restores = t.server.sqlContaining("RESTORE DATABASE");
        // A successful handover restores from the share copy's path and removes the copy
        // afterwards.
        if (c.restored) {
            const std::string copy = (share / "ZDATA_INSTAL.DAT").string();
            EXPECT_EQ(copyAtRestore, std::optional<std::string>("backup"));
            EXPECT_FALSE(std::filesystem::exists(share / "ZDATA_INSTAL.DAT")) << "the copy is left on the share";
            ASSERT_EQ(restores.size(), 1u);
            EXPECT_NE(restores[0].find("FROM DISK=N'" + copy + "'"), std::string::npos) << restores[0];
        } else {
            // A refusal happens before anything on the server changes: no restore, no drop or
            // create, and no session killed.
            EXPECT_TRUE(restores.empty());
            EXPECT_EQ(t.server.countContaining("DROP DATABASE") + t.server.countContaining("CREATE DATABASE") +
                          t.server.countContaining("kill "),
                      0);
            ASSERT_EQ(t.ui->messages.size(), 1u);
            EXPECT_NE(t.ui->messages[0].text.find(c.told), std::string::npos) << t.ui->messages[0].text;
            EXPECT_NE(outcome.reason.find(c.told), std::string::npos);
        }
    }
}

// ZDATA_INSTALC exists but has no marker. After one question, which the scripted answers accept,
// it is dropped and then created, in that order.
TEST_F(InstallDatabaseTest, AnUnmarkedInstallDatabaseIsDroppedAndCreatedAfterTheQuestion) {
    t.server.onQuery("select name from sys.databases order by name", databases({"ZDATA_INSTALC"}));
    backupListsTwoFiles();
    ASSERT_TRUE(prepare());
    ASSERT_EQ(t.ui->questions.size(), 1u);
    EXPECT_EQ(t.ui->questions[0].caption, "Upozornění");
    EXPECT_EQ(t.ui->questions[0].text, "Databáze ZDATA_INSTALC existuje, ale není založena pro zemo.Lze ji vymazat? ");
    EXPECT_EQ(changes(), (std::vector<std::string>{"DROP DATABASE [ZDATA_INSTALC]", "CREATE DATABASE [ZDATA_INSTALC]"}));
}

// The name comes back in a different case. The log entry names it in upper case, and the drop and
// create still happen, without a question.
TEST_F(InstallDatabaseTest, InAutoModeTheDropIsLoggedNotAsked) {
    t.app->state.mode = CurrentRunMode(RunMode::autoStart);
    t.server.onQuery("select name from sys.databases order by name", databases({"Zdata_Instalc"}));
    backupListsTwoFiles();
    ASSERT_TRUE(prepare());
    EXPECT_TRUE(t.ui->questions.empty());
    EXPECT_TRUE(t.logHas("Existovala neznámá databáze ZDATA_INSTALC. Provedl se výmaz této databáze"));
    EXPECT_EQ(changes().size(), 2u);
}

// A declined question stops the preparation. The run shows the message, sends no DROP or CREATE,
// and leaves FObnovainstal false.
TEST_F(InstallDatabaseTest, RefusingTheDropStopsWithoutChanges) {
    t.server.onQuery("select name from sys.databases order by name", databases({"ZDATA_INSTALC"}));
    t.ui->answers = {false};
    EXPECT_FALSE(prepare());
    EXPECT_EQ(t.ui->messages.at(0).text, "Nelze pokračovat v instalaci");
    EXPECT_TRUE(changes().empty());
    EXPECT_FALSE(t.app->state.FObnovainstal);
}

// With BEZRESTORE=1, the sessions are still disconnected but no restore is sent.
TEST_F(InstallDatabaseTest, OnlyExactNameSessionsAreDisconnectedAlsoWithoutRestore) {
    t.writeIni("[SQL]\nBEZRESTORE=1\n");
    t.server.onQuery("select name from sys.databases order by name", databases({"ZDATA_INSTALC"}));
    marker("ZDATA_INSTALC");
    // Of these four sessions only spid 61 is killed. Spid 55 is the tool's own session from SetUp,
    // and spid 62's database name differs in case. Spid 12 is left alone as well.
    t.server.onQuery("exec sp_who2", test::rows({"spid", "hostname", "dbname"},
                                                {{"12   ", "SRV", "ZDATA_INSTALC"},
                                                 {"55   ", "PC01", "ZDATA_INSTALC"},
                                                 {"61   ", "PC07", "ZDATA_INSTALC"},
                                                 {"62   ", "PC08", "zdata_instalc"}}));
    ASSERT_TRUE(prepare());
    // The kill is guarded by @@SPID, so the statement cannot end the session that sends it.
    EXPECT_EQ(t.server.sqlContaining("kill"), (std::vector<std::string>{"if @@SPID <> 61 kill 61"}));
    // Only the host of the killed session, PC07, receives a network message.
    ASSERT_EQ(t.os.networkMessagesSent.size(), 1u);
    EXPECT_EQ(t.os.networkMessagesSent[0].first, "PC07");
    // Nothing is sent, and the log does not say it was.
    EXPECT_EQ(t.server.countContaining("RESTORE"), 0);
    EXPECT_FALSE(t.logHas("RESTORE DATABASE"));
    EXPECT_TRUE(t.logHas("Reinstalační databáze ZDATA_INSTALC se ze zálohy neobnovuje (BEZRESTORE=1)"));
}

// The second call must send no statement at all, so the first preparation is remembered.
TEST_F(InstallDatabaseTest, TheSecondCallDoesNotRestoreAgain) {
    t.server.onQuery("select name from sys.databases order by name", databases({"ZDATA_INSTALC"}));
    marker("ZDATA_INSTALC");
    backupListsTwoFiles();
    ASSERT_TRUE(prepare());
    const auto sent = t.server.sql().size();
    EXPECT_TRUE(prepare());
    EXPECT_EQ(t.server.sql().size(), sent);
}

// Error 3201 on RESTORE FILELISTONLY is reported as a missing backup, with its own cause and exit
// status. The message names the backup path, and no restore is attempted.
TEST_F(InstallDatabaseTest, AMissingBackupStopsWithItsOwnCause) {
    t.server.onQuery("select name from sys.databases order by name", databases({"ZDATA_INSTALC"}));
    marker("ZDATA_INSTALC");
    t.server.failWith("RESTORE FILELISTONLY", 3201, "Cannot open backup device");
    const Outcome outcome = t.app->installDatabase.ObnovaDat();
    EXPECT_TRUE(outcome.isStopped());
    EXPECT_EQ(outcome.cause, Outcome::Cause::InstallBackupMissing);
    EXPECT_EQ(outcome.exitStatus(), ExitInstallDatabaseFailed);
    EXPECT_EQ(t.ui->messages.back().text, "Reinstalační databáze nenalezena " + backupFile() +
                                              ". Více informací v souboru vurazavur.log. \r\n Reinstalace ukončena.");
    EXPECT_EQ(t.server.countContaining("RESTORE DATABASE"), 0);
}

// The default is ZDATA_INSTAL.DAT in the test folder, and DATABAZEINSTAL in the [SQL] section
// replaces that name. A ZDATA_INSTAL.ZIP archive takes precedence over both. Its entry is unpacked
// into the work folder FTemp2, and that unpacked path is returned.
TEST_F(InstallDatabaseTest, TheBackupFileIsTheArchiveTheConfiguredOneOrTheDefault) {
    EXPECT_EQ(t.app->installDatabase.installBackupFile(), backupFile());
    t.writeIni("[SQL]\nDATABAZEINSTAL=SEMINAR.DAT\n");
    EXPECT_EQ(t.app->installDatabase.installBackupFile(), (t.dir / "SEMINAR.DAT").string());
    t.app->state.FTemp2 = (t.dir / "work").string();
    writeArchive(t.dir / "ZDATA_INSTAL.ZIP", "ZDATA_INSTAL.DAT", "packed backup");
    EXPECT_EQ(t.app->installDatabase.installBackupFile(), (t.dir / "work" / "ZDATA_INSTAL.DAT").string());
    EXPECT_EQ(t.dir.read("work/ZDATA_INSTAL.DAT"), "packed backup");
}

// The work folder was refused at start-up (somebody else controls it): the kit is not unpacked
// anywhere, and nothing on the server changes.
TEST_F(InstallDatabaseTest, WithoutAWorkFolderAnArchivedKitStopsTheRunBeforeAnyChange) {
    // With FTemp2 empty, an archive cannot be unpacked. The run stops with InstallDatabaseFailed,
    // and the count of statements sent is unchanged.
    t.server.onQuery("select name from sys.databases order by name", databases({"FIRMA"}));
    t.app->state.FTemp2.clear();
    writeArchive(t.dir / "ZDATA_INSTAL.ZIP", "ZDATA_INSTAL.DAT", "packed backup");
    const std::size_t sent = t.server.sql().size();
    const Outcome outcome = t.app->installDatabase.ObnovaDat();
    EXPECT_TRUE(outcome.isStopped());
    EXPECT_EQ(outcome.cause, Outcome::Cause::InstallDatabaseFailed);
    EXPECT_EQ(t.server.sql().size(), sent);
    ASSERT_FALSE(t.ui->messages.empty());
    EXPECT_EQ(t.ui->messages.back().text,
              "Instalační archiv ZDATA_INSTAL.ZIP nelze rozbalit: pracovní složka programu není k dispozici (důvod je "
              "v souboru vurazavur.log). Reinstalace ukončena.");
}

// The damaged archive starts with a zip signature but cannot be opened. The stale backup left in
// the work folder from an earlier run is deleted rather than restored.
TEST_F(InstallDatabaseTest, ADamagedArchiveStopsTheRunInsteadOfRestoringAStaleBackup) {
    t.server.onQuery("select name from sys.databases order by name", databases({"ZDATA_INSTALC"}));
    marker("ZDATA_INSTALC");
    t.app->state.FTemp2 = (t.dir / "work").string();
    t.dir.write("work/ZDATA_INSTAL.DAT", "stale backup of an earlier run");
    t.dir.write("ZDATA_INSTAL.ZIP", "PK\x03\x04 damaged");
    // The same stop as a missing backup: the workflow shows the log and the start page.
    EXPECT_EQ(t.app->installDatabase.ObnovaDat().cause, Outcome::Cause::InstallBackupMissing);
    EXPECT_FALSE(std::filesystem::exists(t.dir / "work" / "ZDATA_INSTAL.DAT"));
    EXPECT_EQ(t.ui->messages.back().text, "Instalační archiv ZDATA_INSTAL.ZIP nelze rozbalit. Více informací v "
                                          "souboru vurazavur.log. \r\n Reinstalace ukončena.");
    EXPECT_EQ(t.server.countContaining("RESTORE"), 0);
    // An archive without the backup in it fails the same way.
    writeArchive(t.dir / "ZDATA_INSTAL.ZIP", "other.txt", "not the backup");
    EXPECT_FALSE(t.app->installDatabase.installBackupFile());
}

}  // namespace
}  // namespace vz
