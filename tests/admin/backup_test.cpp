/*
 * Tests the backup taken before a reinstall. BackupTest fixes the clock with setLocalTime,
 * registers one database "Firma" with backup switched on, and makes it the target. configureFolder
 * scripts the fake server's answer to the folder query, and procedureAnswers scripts the stored
 * procedure's NAVRAT and text. Each test calls BackupDatabaze and checks the exact EXEC text, the
 * database it ran in, the outcome, the status line, the log and any message.
 */
#include <gtest/gtest.h>

#include "admin/backup.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

// 9 May 2024, 14:30 local time.
std::tm ninthOfMay() {
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 mean 2024 and May. The 59 seconds
    // never reach the stamp: 14:30:59 gives "1430", not "1431", so seconds are dropped rather than
    // rounded.
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 4;
    tm.tm_mday = 9;
    tm.tm_hour = 14;
    tm.tm_min = 30;
    tm.tm_sec = 59;
    return tm;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.app->backup.setLocalTime(ninthOfMay);
        t.app->state.FSeznamDBZemo = {DBZemo{"Firma", true}};
        t.app->state.target.name = "Firma";
    }
    // times is passed straight to onQuery. The trailing-delimiter loop passes 1 so that each round
    // scripts its own folder.
    void configureFolder(const std::string& folder, int times = -1) {
        t.server.onQuery("select * from C0994I where TYPBACKUPU=1", test::rows({"TYPBACKUPU", "CESTA"}, {{1, folder}}),
                         times);
    }
    void procedureAnswers(int navrat, const std::string& text) {
        t.server.onQuery("EXEC IP99_BackupR", test::rows({"NAVRAT", "TextovaChyba"}, {{navrat, text}}));
    }
    test::TestApp t;
};

TEST_F(BackupTest, FileNameIsTheSameWithAndWithoutATrailingDelimiter) {
    // Both spellings must give exactly one backslash between the folder and the file name.
    // server.clear() resets the recorded calls, so each round expects exactly one EXEC.
    for (const std::string folder : {"D:\\Zalohy", "D:\\Zalohy\\"}) {
        t.server.clear();
        configureFolder(folder, 1);
        procedureAnswers(0, "");
        EXPECT_TRUE(t.app->backup.BackupDatabaze().isDone());
        const auto calls = t.server.sqlContaining("IP99_BackupR");
        ASSERT_EQ(calls.size(), 1u) << folder;
        EXPECT_EQ(calls[0], "EXEC IP99_BackupR N'Firma',N'D:\\Zalohy\\Firma_Reinstalace_20240509_1430.bak','','',0,0,''");
        // The procedure is run in ZDATA_INSTALC, not in the database being backed up.
        EXPECT_EQ(t.server.batches().back().database, "ZDATA_INSTALC");
    }
    EXPECT_EQ(t.ui->views.run.status, "Záloha databáze do D:\\Zalohy\\Firma_Reinstalace_20240509_1430.bak");
    EXPECT_TRUE(t.logHas("Záloha databáze do D:\\Zalohy\\Firma_Reinstalace_20240509_1430.bak"));
}

// The apostrophe is doubled in the database name and in the path, in both the folder part and the
// file part.
TEST_F(BackupTest, AQuoteInTheNameIsDoubledInBothTexts) {
    t.app->state.target.name = "Fi'rma";
    configureFolder("E:\\Z'al");
    procedureAnswers(0, "");
    EXPECT_TRUE(t.app->backup.BackupDatabaze().isDone());
    EXPECT_EQ(t.server.sqlContaining("IP99_BackupR").at(0),
              "EXEC IP99_BackupR N'Fi''rma',N'E:\\Z''al\\Fi''rma_Reinstalace_20240509_1430.bak','','',0,0,''");
}

// With no row from C0994I the folder is empty, and appending the delimiter leaves a file name that
// starts with "\".
TEST_F(BackupTest, WithoutConfigurationTheFileNameBeginsWithTheBackslash) {
    procedureAnswers(0, "");
    EXPECT_TRUE(t.app->backup.BackupDatabaze().isDone());
    EXPECT_EQ(t.server.sqlContaining("IP99_BackupR").at(0),
              "EXEC IP99_BackupR N'Firma',N'\\Firma_Reinstalace_20240509_1430.bak','','',0,0,''");
}

// A nonzero NAVRAT gives the BackupFailed cause. The one message joins the fixed text and the
// procedure's own text with a space, and the success line never reaches the log.
TEST_F(BackupTest, AFailedProcedureStopsWithItsOwnText) {
    configureFolder("D:\\Zalohy");
    procedureAnswers(3, "Disk je plný");
    EXPECT_EQ(t.app->backup.BackupDatabaze().cause, Outcome::Cause::BackupFailed);
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text, "Záloha databáze se nezdařila Disk je plný");
    EXPECT_TRUE(t.logHas("Disk je plný"));
    EXPECT_FALSE(t.logHas("Záloha databáze do"));
}

TEST_F(BackupTest, AProcedureThatCannotRunStopsTheRun) {
    configureFolder("D:\\Zalohy");
    // Error 2812 fails the batch itself rather than returning a NAVRAT, and the run still stops
    // with BackupFailed.
    t.server.failWith("EXEC IP99_BackupR", 2812, "Could not find stored procedure");
    EXPECT_EQ(t.app->backup.BackupDatabaze().cause, Outcome::Cause::BackupFailed);
}

TEST_F(BackupTest, NoBackupAskedForMeansNoQueryAndGoOn) {
    // The database's record decides; one without a record keeps the configured default.
    t.app->state.FSeznamDBZemo = {DBZemo{"Firma", false}};
    t.ui->setChecked("Ch_backup", true);
    EXPECT_TRUE(t.app->backup.BackupDatabaze().isDone());
    EXPECT_TRUE(t.server.sql().empty());

    // With no record left, FBackupINI is the default that decides.
    t.app->state.FSeznamDBZemo.clear();
    t.app->state.FBackupINI = false;
    EXPECT_TRUE(t.app->backup.BackupDatabaze().isDone());
    EXPECT_TRUE(t.server.sql().empty());
}

// The list has A and B, and database 1 (B) is made current, so only B's Archivace may change while
// A's stays true.
TEST_F(BackupTest, TheCheckBoxWritesTheCurrentDatabasesChoiceUnlessThePanelIsLoading) {
    auto& s = t.app->state;
    s.FSeznamDBZemo = {DBZemo{"A", true}, DBZemo{"B", true}};
    t.app->selection.listDatabases({"A", "B"});
    t.chooseCurrentDatabase(1);
    {
        // While the guard from whileFillingPanel is alive, keepBackupChoice leaves the record
        // unchanged. Once the guard is gone, the same call writes false.
        const auto filling = t.app->databases.whileFillingPanel();
        t.app->backup.keepBackupChoice(false);
        EXPECT_TRUE(s.FSeznamDBZemo[1].Archivace);
    }
    t.app->backup.keepBackupChoice(false);
    EXPECT_FALSE(s.FSeznamDBZemo[1].Archivace);
    EXPECT_TRUE(s.FSeznamDBZemo[0].Archivace);
}

TEST(BackupName, StampAndPadding) {
    EXPECT_EQ(getFormatedDateTime(ninthOfMay()), "20240509_1430");
    // Short strings are padded on the left up to the length, and a longer string is returned
    // unchanged rather than cut.
    EXPECT_EQ(_setMinStrLen("7", 3, '0'), "007");
    EXPECT_EQ(_setMinStrLen("1234", 2, '0'), "1234");
}

}  // namespace
}  // namespace vz
