#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "fakes/scripted_ui.h"
#include "fakes/temp_dir.h"
#include "support/log.h"
#include "support/settings.h"

namespace vz {
namespace {
namespace fs = std::filesystem;

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { log.setUi(&ui); }

    // The texts of a log file, without time stamps and the closing blank.
    std::vector<std::string> texts(const std::string& file) const {
        std::vector<std::string> out;
        const std::string content = dir.readLog(file);
        const std::regex line(R"(\d{1,2}\.\d{1,2}\.\d{4} \d{2}\.\d{2}\.\d{2}\.\d{3} (.*) \r\n)");
        for (std::sregex_iterator it(content.begin(), content.end(), line), end; it != end; ++it)
            out.push_back((*it)[1]);
        return out;
    }

    test::TempDir dir;
    test::ScriptedUi ui;
    Settings settings;
    Log log{dir / "vurazavur", &settings};
};

TEST_F(LogTest, LineBreaksInsideAnEntryAreCrLfAndHugeTraceValuesAreCut) {
    log.line("a\nb\rc\r\nd");
    const std::string content = dir.readLog("vurazavurA.log");
    EXPECT_NE(content.find(" a\r\nb\r\nc\r\nd \r\n"), std::string::npos) << content;

    settings.priorita = "9";
    log.addSecret("Tajne#1");
    // The secret straddles the cut: masked first, so no part of it shows.
    const std::string value = std::string(4090, 'v') + "Tajne#1" + std::string(10 * 1024 * 1024, 'w');
    { Trace trace(log, "TFrm_srvMain.SETSQLInstal", " Value: " + value); }
    const std::string traced = dir.readLog("vurazavurA.log");
    EXPECT_LT(traced.size(), 10000u);
    EXPECT_NE(traced.find("...[zkráceno, celkem "), std::string::npos);
    EXPECT_EQ(traced.find("Tajn"), std::string::npos);
    EXPECT_NE(traced.find("K TFrm_srvMain.SETSQLInstal"), std::string::npos);
}

TEST_F(LogTest, LineHasStampTextBlankAndCrLf) {
    log.line("Nová Instalace (vurazavur.exe)");
    log.line("");
    const std::string content = dir.readLog("vurazavurA.log");
    const std::regex line(R"(\d{1,2}\.\d{1,2}\.\d{4} \d{2}\.\d{2}\.\d{2}\.\d{3} Nová Instalace \(vurazavur\.exe\) \r\n)"
                          R"(\d{1,2}\.\d{1,2}\.\d{4} \d{2}\.\d{2}\.\d{2}\.\d{3}  \r\n)");
    EXPECT_TRUE(std::regex_match(content, line)) << content;
}

TEST_F(LogTest, SecretsAreMaskedInEveryLine) {
    log.addSecret("tajneheslo");
    log.line("Password=tajneheslo;User ID=sa");
    EXPECT_EQ(dir.readLog("vurazavurA.log").find("tajneheslo"), std::string::npos);
    EXPECT_EQ(maskConnectionString("Provider=X;User ID=sa;Password=a;b;Initial Catalog=m"),
              "Provider=X;User ID=sa;Password=*****;b;Initial Catalog=m");
    EXPECT_EQ(maskConnectionString("User ID=sa;Password=\"a;\"\"b\";Data Source=x"),
              "User ID=sa;Password=*****;Data Source=x");
}

TEST_F(LogTest, ASecretHoldingAnotherIsMaskedWhole) {
    // A wrong attempt first, the right password later: both are secrets of the run.
    log.addSecret("Heslo");
    log.addSecret("Heslo123");
    EXPECT_EQ(log.masked("Password=Heslo123;x=Heslo"), "Password=*****;x=*****");
}

// A password is a secret whatever its length; one of one or two characters is masked where it
// stands alone, so that the words that hold its letters stay readable.
TEST_F(LogTest, AShortSecretIsMaskedWhereItStandsAlone) {
    log.addSecret("k");
    log.addSecret("x9");
    EXPECT_EQ(log.masked("uživatel \"sa\", heslo \"k\""), "uživatel \"sa\", heslo \"*****\"");
    EXPECT_EQ(log.masked("Password=x9;kopie k x9"), "Password=*****;kopie ***** *****");
    EXPECT_EQ(log.masked("knihovna kód x99 kx9 čk"), "knihovna kód x99 kx9 čk");
}

TEST_F(LogTest, PrioritaDecidesWhichTraceLinesAreWritten) {
    struct Case {
        std::string ini;
        bool traced;
    };
    const Case cases[] = {{"[DEBUG]\nPriorita=9\n", true}, {"[debug]\npriorita = 9\n", true},
                          {"[DEBUG]\nPriorita=5\n", false}, {"", false}};
    for (const auto& c : cases) {
        fs::remove(dir / "vurazavurA.log");
        dir.write("vurazavur.ini", c.ini);
        settings = readSettings(settingsFileBeside(dir / "vurazavur"));
        {
            Trace trace(log, "TFrm_srvMain.FormCreate");
            log.line("Nová Instalace (vurazavur.exe)");
            log.libraryLine("Z funkce KW_Lib._DeleteFile", LogPriority::trace);
            log.libraryLine("never written: the library writer has no always-written priority", LogPriority::normal);
        }
        const std::vector<std::string> expected =
            c.traced ? std::vector<std::string>{"Z TFrm_srvMain.FormCreate", "Nová Instalace (vurazavur.exe)",
                                                "Z funkce KW_Lib._DeleteFile", "K TFrm_srvMain.FormCreate"}
                     : std::vector<std::string>{"Nová Instalace (vurazavur.exe)"};
        EXPECT_EQ(texts("vurazavurA.log"), expected) << c.ini;
    }
}

TEST_F(LogTest, WindowWriterUsesItsFolderAndLibraryWriterTheExecutablePath) {
    fs::create_directory(dir / "ftemp");
    log.setMainLogFolder(dir / "ftemp");
    log.line("okno");
    log.rawLine("knihovna");
    EXPECT_EQ(texts("ftemp/vurazavurA.log"), std::vector<std::string>{"okno"});
    EXPECT_EQ(texts("vurazavurA.log"), std::vector<std::string>{"knihovna"});
}

TEST_F(LogTest, UnwritableLogGivesFourDebugLinesPerLine) {
    fs::create_directory(dir / "vurazavurA.log");  // a folder where the file should be: no one can write it
    log.line("první");
    log.rawLine("druhý");
    ASSERT_EQ(ui.debugLines.size(), 8u);
    const std::string path = (dir / "vurazavurA.log").string();
    for (int i : {0, 4}) {
        EXPECT_EQ(ui.debugLines[i], "Nelze zapisovat do souboru " + path + " pravděpodobně je zakázán zápis do souboru");
        EXPECT_EQ(ui.debugLines[i + 1], "");
        EXPECT_EQ(ui.debugLines[i + 2], "");
    }
    EXPECT_TRUE(std::regex_match(ui.debugLines[3], std::regex(R"(\d{1,2}\.\d{1,2}\.\d{4} [\d.]{12} první )")));
    EXPECT_TRUE(std::regex_match(ui.debugLines[7], std::regex(R"(\d{1,2}\.\d{1,2}\.\d{4} [\d.]{12} druhý )")));
}

// The box is the window's to log; only an error that shows none is logged here.
TEST_F(LogTest, ShowErrorShowsABoxOrLogsWhenOnlyLogging) {
    log._ShowError("Chyba", "první");
    log.sendErrorsToLogOnly(true);
    log._ShowError("Chyba", "druhá");
    EXPECT_EQ(texts("vurazavurA.log"), (std::vector<std::string>{"Chyba druhá"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Chyba");
    EXPECT_EQ(ui.messages[0].text, "první");
}

TEST_F(LogTest, FoldingMovesTheCurrentLogIntoTheCumulativeOne) {
    // Neither log: nothing appears.
    log.PripojLog();
    EXPECT_FALSE(fs::exists(dir / "vurazavur.log"));
    EXPECT_FALSE(fs::exists(dir / "vurazavurA.log"));

    // Only the current log (a crashed start): it becomes the cumulative log.
    log.line("první start");
    log.PripojLog();
    EXPECT_FALSE(fs::exists(dir / "vurazavurA.log"));
    EXPECT_EQ(texts("vurazavur.log"), std::vector<std::string>{"první start"});

    // Both: the current log is appended whole.
    log.line("druhý start");
    log.line("konec");
    log.PripojLog();
    EXPECT_FALSE(fs::exists(dir / "vurazavurA.log"));
    EXPECT_EQ(texts("vurazavur.log"), (std::vector<std::string>{"první start", "druhý start", "konec"}));
}

// A cumulative log at or over LOGMAXMB is set aside as ".1" (replacing the older one) before a
// start folds into it; below the size it grows on.
TEST_F(LogTest, AFullCumulativeLogIsSetAsideOnceItReachesItsSize) {
    const std::string megabyte(1024 * 1024, 'x');
    dir.write("vurazavur.log", megabyte.substr(1));
    dir.write("vurazavur.log.1", "oldest");
    log.rawLine("first start");
    log.setAsideFullCumulativeLog(1);
    log.PripojLog();
    EXPECT_EQ(dir.read("vurazavur.log.1"), "oldest");
    EXPECT_GT(fs::file_size(dir / "vurazavur.log"), megabyte.size());
    EXPECT_NE(dir.read("vurazavur.log").find("first start"), std::string::npos);

    // Now over 1 MB: the next start sets it aside and begins a new one.
    log.rawLine("second start");
    log.setAsideFullCumulativeLog(1);
    log.PripojLog();
    EXPECT_NE(dir.read("vurazavur.log.1").find("first start"), std::string::npos);
    EXPECT_EQ(texts("vurazavur.log"),
              (std::vector<std::string>{"second start", "Log " + (dir / "vurazavur.log").string() +
                                                            " dosáhl 1 MB (LOGMAXMB): jeho obsah je nyní v " +
                                                            (dir / "vurazavur.log.1").string()}));
}

TEST_F(LogTest, FailedFoldKeepsTheCurrentLogForTheNextStart) {
    log.line("zůstane");
    fs::create_directory(dir / "vurazavur.log");  // the cumulative log cannot be appended to
    log.PripojLog();
    EXPECT_EQ(texts("vurazavurA.log"), std::vector<std::string>{"zůstane"});
    log.line("další");  // and the run goes on writing
    fs::remove(dir / "vurazavur.log");
    log.PripojLog();
    EXPECT_EQ(texts("vurazavur.log"), (std::vector<std::string>{"zůstane", "další"}));
}

TEST_F(LogTest, ViewerReadsTheCurrentLogOrTellsTheFileError) {
    const Log::LogText missing = log.readCurrentLog();
    EXPECT_FALSE(missing.read);
    EXPECT_NE(missing.error.find((dir / "vurazavurA.log").string()), std::string::npos);
    EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;

    log.line("řádek");
    const Log::LogText shown = log.readCurrentLog();
    EXPECT_TRUE(shown.read);
    EXPECT_EQ(shown.text, dir.readLog("vurazavurA.log"));
}

}  // namespace
}  // namespace vz
