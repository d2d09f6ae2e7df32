#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/startup.h"
#include "fakes/test_app.h"
#include "support/file_utils.h"
#include "support/json_document.h"
#include "support/text_encoding.h"

namespace vz {
namespace {


// Start-up makes the program folder the current directory; the tests put it back.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { cwd_ = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(cwd_); }

private:
    std::filesystem::path cwd_;
};

TEST(RunMode, FirstParameterIsComparedWholeAndWithoutRegardToCase) {
    struct Case {
        std::vector<std::string> parameters;
        RunMode mode;
        std::string password;
    };
    const Case cases[] = {
        {{}, RunMode::interactive, ""},
        {{"/auto"}, RunMode::autoStart, ""},
        {{"/AUTO", "x"}, RunMode::autoStart, ""},
        {{"-AUTO"}, RunMode::interactive, ""},
        {{"/AUTOSTART"}, RunMode::interactive, ""},
        {{"/ZemoStart", "tajne"}, RunMode::zemoStart, "tajne"},
        {{"/SLUZBASTART", "heslo", "navic"}, RunMode::sluzbaStart, "heslo"},
        {{"x", "/AUTO"}, RunMode::interactive, ""},
    };
    for (const auto& c : cases) {
        const StartParameters start = startParametersOf(c.parameters);
        const std::string label = c.parameters.empty() ? "(none)" : c.parameters[0];
        EXPECT_EQ(start.mode, c.mode) << label;
        EXPECT_EQ(start.password, c.password) << label;
    }
}

TEST(KitVersion, ReadsVersionDateAndSuffix) {
    struct Case {
        std::vector<std::string> lines;
        std::string databazeInstal, expected;
    };
    const Case cases[] = {
        {{"v:2.1 ; 202405091001"}, "", "v:2.1 09.05.2024 10:01 V"},
        {{"v:2.1 ; 202405091001"}, "zdata_seminar.zip", "v:2.1 09.05.2024 10:01 S"},
        {{"Sada ZEMO", "v:3.0 ; 202312312359"}, "ZDATA_INSTAL.ZIP", "v:3.0 31.12.2023 23:59 V"},
        {{"2.1 ; 202405091001"}, "", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kitVersionText(c.lines, c.databazeInstal), c.expected);
}

TEST(TextLines, ByteOrderMarkSelectsTheEncoding) {
    test::TempDir dir;
    dir.write("utf8.txt", "\xEF\xBB\xBFv:2.1 \xC5\xBE ; 1\r\ndruh\xC3\xBD\r\n");
    dir.write("utf16.txt", std::string("\xFF\xFEv\0:\0\x7E\x01\r\0\n\0x\0", 14));
    std::string why;
    EXPECT_EQ(*readTextLines(dir / "utf8.txt", why), (std::vector<std::string>{"v:2.1 \xC5\xBE ; 1", "druh\xC3\xBD"}));
    EXPECT_EQ(*readTextLines(dir / "utf16.txt", why), (std::vector<std::string>{"v:\xC5\xBE", "x"}));
    EXPECT_FALSE(readTextLines(dir / "missing.txt", why));
    // A lone surrogate becomes U+FFFD, so the lines stay well-formed UTF-8.
    dir.write("lone.txt", std::string("\xFF\xFEv\0\x00\xD8x\0", 8));
    EXPECT_EQ(*readTextLines(dir / "lone.txt", why), (std::vector<std::string>{"v\xEF\xBF\xBDx"}));
    // Only the first 64 KiB are read.
    dir.write("big.txt", std::string(100 * 1024, 'a'));
    EXPECT_EQ(readTextLines(dir / "big.txt", why)->at(0).size(), 64u * 1024);
}

TEST_F(StartupTest, AVersionFileThatCannotBeReadCountsAsMissing) {
    test::TestApp t(false);
    std::filesystem::create_directory(t.dir / "verze.txt");
    t.app->startup.initialize({}, test::kBuildStamp);
    EXPECT_TRUE(t.app->state.FStringVerze.empty());
    EXPECT_TRUE(t.ui->views.start.kitVersionHidden);
    EXPECT_NE(t.dir.readLog("vurazavur.log").find("Soubor verze.txt nelze přečíst: "), std::string::npos);
}

TEST_F(StartupTest, UnattendedModeTakesTheConfiguredLoginAndReportsToTheLogOnly) {
    test::TestApp t(false);
    t.writeIni("[SQL]\nSERVER=SRV\\ZEMO\nRei_DATABAZE=FIRMA\nbackup=0\nBEZVLAKNA=1\n"
               "[AUTOSTART]\nUSER=admin\nPASSWORD=Tajne#1\n");
    t.dir.write("verze.txt", "v:2.1 ; 202405091001\r\n");
    t.dir.write("vurazavurA.log", "previous start\r\n");

    t.app->startup.initialize({"/auto", "ignored"}, test::kBuildStamp);

    const auto& s = t.app->state;
    EXPECT_TRUE(s.mode.behavesAsAutoStart());
    EXPECT_EQ(s.FServer, "SRV\\ZEMO");
    EXPECT_EQ(s.FJmeno, "admin");
    EXPECT_EQ(s.FUser, "admin");
    EXPECT_EQ(s.FPassword, "Tajne#1");
    EXPECT_EQ(s.configuredDatabase, "FIRMA");
    EXPECT_TRUE(s.FBezVlakna);
    EXPECT_FALSE(s.FBackupINI);
    EXPECT_TRUE(t.app->log.errorsGoToLogOnly());
    EXPECT_EQ(t.ui->views.run.errorMode, ErrorMode::logOnly);
    EXPECT_FALSE(t.ui->views.choice.backup);
    EXPECT_EQ(t.ui->views.pages.current(), Page::start);
    EXPECT_EQ(t.ui->views.start.kitVersion, "Verze reinstalace v:2.1 09.05.2024 10:01 V");
    EXPECT_EQ(t.ui->views.side.logFolder, t.dir.path().string());
    EXPECT_EQ(t.ui->views.side.computer, "PC01");
    ASSERT_EQ(t.ui->overlays.size(), 2u);
    EXPECT_EQ(t.ui->overlays[0].bar, "PBMSInstall");
    EXPECT_EQ(t.ui->overlays[1].control, "B_SQLExpress");
    // No kit beside the program: its buttons cannot be used.
    for (const Kit kit : {Kit::client, Kit::sqlExpress, Kit::managementStudio})
        EXPECT_FALSE(t.ui->views.start.kits[kit].enabled);

    // The previous start was folded first; this start's log begins with the banner.
    EXPECT_NE(t.dir.readLog("vurazavur.log").find("previous start"), std::string::npos);
    const auto lines = t.logLines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Nová Instalace (vurazavur.exe)");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(lines[i], "") << i;
    EXPECT_EQ(lines[6], "Verze VURAZAVUR DATECOMPILE:202405091001");
    EXPECT_EQ(lines[7], "Režim /AUTO, parametry: /auto *****");
    EXPECT_FALSE(t.logHas("Tajne#1"));
}

// The modes that log in without a dialog take the password from VURAZAVUR_HESLO when the
// configuration holds none; OVERENIWINDOWS=1 logs in as the account the program runs under,
// with no name or password read, kept or sent.
TEST_F(StartupTest, ThePasswordComesFromTheEnvironmentOrWindowsAuthenticationNeedsNone) {
    const char kNoPassword[] = "[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\n[AUTOSTART]\nUSER=admin\n";
    struct Case {
        std::vector<std::string> parameters;
        std::string ini;
        std::string password;
    };
    const Case cases[] = {
        {{"/AUTO"}, kNoPassword, "Z-prostredi1"},
        {{"/NAHLED"}, kNoPassword, "Z-prostredi1"},
        {{"/NOVADATABAZE", "Skola"}, kNoPassword, "Z-prostredi1"},
        {{"/AUTO"}, std::string(kNoPassword) + "PASSWORD=Z-ini\n", "Z-ini"},   // the configuration's first
        {{"/SLUZBASTART", "Z-radku"}, std::string(kNoPassword) + "[SQL]\nUSER=sluzba\n", "Z-radku"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters[0] + " " + c.password);
        test::TestApp t(false);
        t.os.environment["VURAZAVUR_HESLO"] = "Z-prostredi1";
        t.writeIni(c.ini);
        t.app->startup.initialize(c.parameters, test::kBuildStamp);
        EXPECT_EQ(t.app->state.FPassword, c.password);
        EXPECT_FALSE(t.app->startup.startRefused());
        EXPECT_FALSE(t.logHas(c.password));
    }

    test::TestApp w(false);
    w.os.environment["VURAZAVUR_HESLO"] = "Z-prostredi1";
    w.writeIni("[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\nOVERENIWINDOWS=1\n[AUTOSTART]\nPASSWORD=Z-ini\n");
    w.app->startup.initialize({"/AUTO"}, test::kBuildStamp);
    EXPECT_FALSE(w.app->startup.startRefused());   // no login name is needed
    EXPECT_TRUE(w.app->state.FPassword.empty());
    const std::string master = w.app->credentials.GetSQLMaster();
    EXPECT_NE(master.find("Integrated Security=SSPI"), std::string::npos) << master;
    EXPECT_EQ(master.find("Password"), std::string::npos) << master;
    w.app->credentials.prihlaseni();
    EXPECT_TRUE(w.app->state.ADC_master->connected());
    EXPECT_NE(w.app->state.ADC_master->connectionString().find("Integrated Security=SSPI"), std::string::npos);
}

// An unattended start without its configuration names the file it looked for, with its full
// path, and attempts nothing.
TEST_F(StartupTest, AMissingConfigurationIsNamedWithItsPath) {
    test::TestApp t(false);
    std::filesystem::remove(t.dir / "vurazavur.ini");
    t.app->startup.initialize({"/AUTO"}, test::kBuildStamp);
    EXPECT_TRUE(t.app->startup.startRefused());
    EXPECT_EQ(programExitStatus(t.app->state), ExitStartRefused);
    EXPECT_TRUE(t.logHas("Nic se nespustí: Soubor " + utf8Of(t.dir / "vurazavur.ini") + " nebyl nalezen"))
        << t.logText();
    EXPECT_EQ(t.server.openedConnections(), 0);

    // A name that cannot be read as a file is named the same way, with the reason.
    test::TestApp u(false);
    std::filesystem::remove(u.dir / "vurazavur.ini");
    std::filesystem::create_directory(u.dir / "vurazavur.ini");
    u.app->startup.initialize({"/NAHLED"}, test::kBuildStamp);
    EXPECT_TRUE(u.app->startup.startRefused());
    EXPECT_TRUE(u.logHas("Nic se nespustí: Soubor " + utf8Of(u.dir / "vurazavur.ini") + " nelze přečíst: "))
        << u.logText();
}

// From its start the report says the run goes on; a run killed then leaves that report, and
// the next start says so in the killed run's log before folding it. Each start's log names its
// mode and ends with its exit status.
TEST_F(StartupTest, AKilledRunLeavesARunningReportAndTheNextStartSaysItNeverEnded) {
    test::TestApp t(false);
    t.writeIni("[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\n[AUTOSTART]\nUSER=sa\nPASSWORD=Tajne-heslo1\n");
    t.app->startup.initialize({"/AUTO"}, test::kBuildStamp);
    const JsonDocument running = JsonDocument::parse(t.dir.read("vurazavur-run.json"));
    EXPECT_TRUE(running["exitStatus"].is_null());
    EXPECT_EQ(running["cause"], "running");
    EXPECT_EQ(running["mode"], "/AUTO");
    EXPECT_FALSE(running["started"].get<std::string>().empty());
    EXPECT_EQ(running["ended"], "");

    // Killed here: nothing more is written. The next start finds the report and the log.
    test::TestApp next(false);
    next.dir.write("vurazavur-run.json", t.dir.read("vurazavur-run.json"));
    next.dir.write("vurazavurA.log", "1.1.2026 02.00.00.000 Z-Script pred \r\n");
    next.app->startup.initialize({}, test::kBuildStamp);
    next.app->startup.foldLog();
    const std::string log = next.dir.readLog("vurazavur.log");
    const auto killedAt = log.find("Z-Script pred");
    const auto told = log.find("Předchozí spuštění (/AUTO, začátek " + running["started"].get<std::string>() +
                               ") neskončilo");
    const auto thisStart = log.find("Nová Instalace (vurazavur.exe)");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_LT(killedAt, told);
    EXPECT_LT(told, thisStart);
    EXPECT_NE(log.find("Režim interaktivní, parametry: žádné"), std::string::npos);
    EXPECT_NE(log.find("Konec spuštění, návratový kód 0 "), std::string::npos) << log;
    const JsonDocument ended = JsonDocument::parse(next.dir.read("vurazavur-run.json"));
    EXPECT_EQ(ended["exitStatus"], 0);
    EXPECT_EQ(ended["cause"], "");

    // A start after one that ended says nothing of the kind.
    test::TestApp after(false);
    after.dir.write("vurazavur-run.json", next.dir.read("vurazavur-run.json"));
    after.app->startup.initialize({}, test::kBuildStamp);
    EXPECT_FALSE(after.logHas("Předchozí spuštění"));
}

TEST_F(StartupTest, InteractiveModeShowsErrorsAndHidesAMissingKitVersion) {
    test::TestApp t(false);
    t.app->log.sendErrorsToLogOnly(true);
    t.app->startup.initialize({"-AUTO"}, test::kBuildStamp);
    EXPECT_FALSE(t.app->state.mode.behavesAsAutoStart());
    EXPECT_FALSE(t.app->log.errorsGoToLogOnly());
    EXPECT_EQ(t.ui->views.run.errorMode, ErrorMode::boxes);
    EXPECT_TRUE(t.ui->views.choice.backup);
    EXPECT_TRUE(t.ui->views.start.kitVersionHidden);
    EXPECT_TRUE(t.app->state.FStringVerze.empty());
    EXPECT_TRUE(std::filesystem::is_directory(t.app->state.FTemp2));
}

TEST_F(StartupTest, SluzbaStartTakesThePasswordFromTheCommandLine) {
    test::TestApp t(false);
    t.writeIni("[SQL]\nUSER=sluzba\n[AUTOSTART]\nUSER=admin\nPASSWORD=jine\n");
    t.app->startup.initialize({"/SLUZBASTART", "Heslo;1"}, test::kBuildStamp);
    EXPECT_TRUE(t.app->state.mode.is(RunMode::sluzbaStart));
    EXPECT_EQ(t.app->state.FJmeno, "sluzba");
    EXPECT_EQ(t.app->state.FPassword, "Heslo;1");
    EXPECT_EQ(t.app->state.FNAZEVINSTAL, "ZDATA_INSTALC");
}

TEST_F(StartupTest, UnattendedStartIsPostedOnceAcrossActivations) {
    test::TestApp t(false);
    t.writeIni("[DEBUG]\nPriorita=9\n[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\n[AUTOSTART]\nUSER=sa\n");
    t.app->startup.initialize({"/AUTO"}, test::kBuildStamp);
    // The reinstallation's own trace line tells each start of it.
    const auto runs = [&] { return t.logCopies("Z TFrm_srvMain.B_UpravaClick"); };
    t.app->startup.postUnattendedStart();
    t.app->startup.postUnattendedStart();
    EXPECT_EQ(t.ui->posted.size(), 1u);
    EXPECT_TRUE(t.app->state.mode.selfStartPosted());
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(t.ui->runPosted(), 1);
    EXPECT_TRUE(t.logHas("Z TFrm_srvMain.Start"));
    // The posted start lists the databases (logging in silently) and then runs the reinstallation.
    EXPECT_TRUE(t.app->state.ADC_master->connected());
    EXPECT_EQ(t.server.countContaining("select name from sys.databases order by name"), 1);
    EXPECT_EQ(runs(), 1);
    t.app->startup.postUnattendedStart();
    EXPECT_TRUE(t.ui->posted.empty());
}

// What the window runs for a post is named: closing the window meanwhile names it.
TEST_F(StartupTest, EachPostNamesItsOperation) {
    struct Case {
        const char* mode;
        std::vector<std::string> names;
    };
    const std::string driver = "instalace ovladače pro připojení k SQL serveru";
    // Only the interactive start offers the driver; an unattended one goes on with the best driver
    // installed.
    const Case cases[] = {{"/AUTO", {"reinstalace databáze"}},
                          {"/NAHLED", {"náhled změn"}},
                          {"/NOVADATABAZE", {"příprava nové databáze"}},
                          {"/interactive", {driver}}};
    for (const Case& c : cases) {
        test::TestApp t(false);
        // Windows without a current driver, with the address to download one from.
        t.writeIni("[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\nODBCURL=download.example.cz\n[AUTOSTART]\nUSER=sa\n");
        t.os.windowsPrograms = true;
        t.os.drivers = {"SQL Server"};
        t.app->startup.initialize({c.mode, "NOVA"}, test::kBuildStamp);
        t.app->startup.postUnattendedStart();
        EXPECT_EQ(t.ui->postedNames, c.names) << c.mode;
    }
}

TEST(LocalSqlService, TheInstanceOfThisComputerNamesItsService) {
    struct Case {
        const char* server;
        std::optional<std::string> service;
    };
    const Case cases[] = {{".", "MSSQLSERVER"},
                          {"(local)\\zemo", "MSSQL$ZEMO"},
                          {"localhost,1433", "MSSQLSERVER"},
                          {"tcp:Pocitac\\SQLEXPRESS,1433", "MSSQL$SQLEXPRESS"},
                          {" POCITAC\\MSSQLSERVER ", "MSSQLSERVER"},
                          {"JINY\\ZEMO", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(localSqlServiceName(c.server, "Pocitac"), c.service) << c.server;
}

TEST_F(StartupTest, InteractiveAndZemoStartPostNothing) {
    for (const char* mode : {"/interactive", "/ZEMOSTART"}) {
        test::TestApp t(false);
        t.app->startup.initialize({mode}, test::kBuildStamp);
        t.app->startup.postUnattendedStart();
        EXPECT_TRUE(t.ui->posted.empty()) << mode;
    }
}

TEST_F(StartupTest, ExitStatusTellsTheUnattendedOutcomeOnly) {
    test::TestApp t(false);
    t.server.refuseLogin("Initial Catalog=master", 18456, "Login failed");
    t.app->startup.initialize({}, test::kBuildStamp);
    t.app->state.noteFailure(ExitLockRefused);
    EXPECT_EQ(programExitStatus(t.app->state), 0);  // interactive

    test::TestApp u(false);
    u.writeIni("[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\n[AUTOSTART]\nUSER=sa\n");
    u.server.refuseLogin("Initial Catalog=master", 18456, "Login failed");
    u.app->startup.initialize({"/AUTO"}, test::kBuildStamp);
    EXPECT_EQ(programExitStatus(u.app->state), 0);
    u.app->credentials.prihlaseni();
    u.app->state.noteFailure(ExitBackupFailed);   // a later failure does not hide the first
    EXPECT_EQ(programExitStatus(u.app->state), ExitLoginRefused);
}

// Windows narrows a path through the C library's character set unless told otherwise, which
// lacks letters such as "š". From a folder so named the configuration is read (its server and
// database pass, the missing login refuses the start), and the log and the report are written.
TEST_F(StartupTest, AProgramFolderWithCzechLettersKeepsItsConfigurationLogAndReport) {
    test::TestApp t(false, "Zkouška");
    ASSERT_NE(utf8Of(t.dir.path()).find("Zkouška"), std::string::npos);
    t.writeIni("[SQL]\nSERVER=SRV\\ZEMO\nRei_DATABAZE=FIRMA\n");
    t.app->startup.initialize({"/NAHLED"}, test::kBuildStamp);
    EXPECT_EQ(t.app->state.FServer, "SRV\\ZEMO");
    EXPECT_EQ(t.app->state.configuredDatabase, "FIRMA");
    EXPECT_TRUE(t.app->startup.startRefused());
    EXPECT_EQ(t.ui->views.side.logFolder, utf8Of(t.dir.path()));
    t.app->startup.foldLog();
    EXPECT_FALSE(std::filesystem::exists(t.dir / "vurazavurA.log"));
    EXPECT_NE(t.dir.readLog("vurazavur.log").find("klíč USER v sekci AUTOSTART"), std::string::npos);
    EXPECT_NE(t.dir.read("vurazavur-run.json").find("\"exitStatus\": 10"), std::string::npos);
}

TEST_F(StartupTest, ClosingFoldsTheLogAndKonecClosesTheWindow) {
    test::TestApp t(false);
    t.app->startup.initialize({}, test::kBuildStamp);
    t.app->startup.quitFromChoicePage();
    EXPECT_TRUE(t.ui->closed);
    t.app->startup.foldLog();
    EXPECT_FALSE(std::filesystem::exists(t.dir / "vurazavurA.log"));
    EXPECT_NE(t.dir.readLog("vurazavur.log").find("Verze VURAZAVUR DATECOMPILE:"), std::string::npos);
}

}  // namespace
}  // namespace vz
