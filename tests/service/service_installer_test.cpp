#include <gtest/gtest.h>

#include "fakes/test_app.h"
#include "platform/command_line.h"
#include "service/service_installer.h"

namespace vz {
namespace {

using test::rows;
using Bytes = db::Value::Bytes;

constexpr const char* kInstallerQuery = "select * from Rei_aktmoduly where SOUBOR =  'ZemoSluzbaInstal.exe' ";
constexpr const char* kServiceDateQuery = "select datumcompilace from Rei_aktmoduly where SOUBOR = 'zemosluzba.exe'";
constexpr const char* kUacKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

TEST(ServiceCommandLine, FolderIsTheServiceFolderWithoutItsLastPartAndBlanksAreQuoted) {
    struct Case {
        std::string database, server, login, password, folder, expected;
    };
    const std::vector<Case> cases{
        {"Firma", "SRV", "sa", "heslo", "C:\\VELTAR\\ZEMOSLUZBA_Firma\\",
         "/I Firma SRV sa heslo C:\\VELTAR\\ZEMOSLUZBA_Firma"},
        {"Firma", "SRV\\SQL", "sa", "heslo", "D:\\Sluzby\\Firma", "/I Firma SRV\\SQL sa heslo D:\\Sluzby"},
        {"Moje Firma", "SRV", "sa", "tajné heslo", "C:\\Program Files\\Zemo\\",
         "/I \"Moje Firma\" SRV sa \"tajné heslo\" \"C:\\Program Files\\Zemo\""},
        // Windows authentication: the empty login and password keep their places.
        {"Firma", "SRV", "", "", "C:\\Zemo\\", "/I Firma SRV \"\" \"\" C:\\Zemo"},
    };
    for (const auto& c : cases) {
        const std::string line = serviceInstallParameters(c.database, c.server, c.login, c.password, c.folder);
        EXPECT_EQ(line, c.expected);
        // The installer reads back exactly the values given.
        const auto words = splitCommandLine(line);
        ASSERT_EQ(words.size(), 6u) << line;
        EXPECT_EQ(words[1], c.database);
        EXPECT_EQ(words[4], c.password);
    }
    EXPECT_EQ(serviceRemoveParameters("Firma"), "/U Firma");
    EXPECT_EQ(serviceRemoveParameters("Moje Firma"), "/U \"Moje Firma\"");
}

TEST(ServiceCommandLine, OnlyAServiceCompiledAfterTheTwentyFirstOfNovember2017IsUsable) {
    EXPECT_FALSE(serviceVersionUsable("20171121"));
    EXPECT_FALSE(serviceVersionUsable("20171121 23:59"));
    EXPECT_TRUE(serviceVersionUsable("20171122"));
    EXPECT_TRUE(serviceVersionUsable("2024050112"));
    EXPECT_FALSE(serviceVersionUsable(""));
}

// One database "Firma" listed with its options; its module table carries the installer and a
// current service; Windows with user account control on.
struct ServiceWorld {
    test::TestApp t;
    RunState& s = t.app->state;
    ServiceInstaller& service = t.app->service;
    const Bytes program{'M', 'Z', 0, 1, 2, 0xff};

    // Without `modules` the module table answers nothing: each case scripts its own.
    explicit ServiceWorld(bool modules = true) {
        t.writeIni("[DEBUG]\nPriorita=9\n");
        s.FServer = "SRV";
        s.FJmeno = "sa";
        t.app->credentials.setPassword("tajne heslo");
        DBZemo rec{"Firma"};
        rec.InstalSluzba = true;
        rec.CestaSluzba = "C:\\VELTAR\\ZEMOSLUZBA_Firma\\";
        s.FSeznamDBZemo = {rec};
        t.app->selection.listDatabases({"Firma"});
        t.chooseCurrentDatabase(0);
        t.os.version.major = 10;
        t.os.registry[std::string(kUacKey) + "|EnableLUA"] = "1";
        if (!modules) return;
        serviceDate("20240501");
        t.server.onQuery(kInstallerQuery, rows({"SOUBOR", "ULOHA", "DATUMCOMPILACE"},
                                               {{"ZemoSluzbaInstal.exe", program, "20240501"}}));
    }
    void serviceDate(const std::string& stamp) {
        t.server.onQuery(kServiceDateQuery, rows({"datumcompilace"}, {{stamp}}));
    }
    DBZemo& record() { return s.FSeznamDBZemo[0]; }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& m : t.ui->messages) texts.push_back(m.text);
        return texts;
    }
    std::string installerFile() const { return (t.dir / "ZemoSluzbaInstal.exe").string(); }
};

struct ServiceTest : ::testing::Test, ServiceWorld {};

// The service's folder is a link somebody left (to a folder of their choosing): the service
// is not installed there, and nothing runs.
TEST_F(ServiceTest, AServiceFolderSomebodyElseControlsIsRefused) {
    std::error_code ec;
    std::filesystem::create_directory(t.dir / "chosen");
    std::filesystem::create_directory_symlink(t.dir / "chosen", t.dir / "ZEMOSLUZBA_Firma", ec);
    if (ec) GTEST_SKIP() << "no link can be made here: " << ec.message();
    record().CestaSluzba = (t.dir / "ZEMOSLUZBA_Firma").string();
    service.installOrRemoveService();
    EXPECT_TRUE(t.os.started.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{"Složku služby " + record().CestaSluzba + " nelze použít: je to odkaz"});
}

TEST_F(ServiceTest, InstallWritesTheInstallerAndRunsItHiddenElevatedAndWaitedFor) {
    s.target.name = "Jina";   // the last database reinstalled
    service.installOrRemoveService();

    ASSERT_EQ(t.os.started.size(), 1u);
    const auto& started = t.os.started[0];
    EXPECT_EQ(started.program, installerFile());
    EXPECT_EQ(started.commandLine, "/I Firma SRV sa \"tajne heslo\" C:\\VELTAR\\ZEMOSLUZBA_Firma");
    EXPECT_EQ(started.verb, "runas");
    EXPECT_TRUE(started.hidden);
    EXPECT_TRUE(started.wait);
    EXPECT_EQ(t.dir.read("ZemoSluzbaInstal.exe"), std::string(program.begin(), program.end()));
    EXPECT_EQ(messages(), std::vector<std::string>{" Instalace dokončena "});
    EXPECT_EQ(s.configuredDatabase, "Firma");
    EXPECT_EQ(s.target.name, "Jina");
    EXPECT_TRUE(t.logHas("Z TFrm_srvMain.ExecuteFile"));
    EXPECT_FALSE(t.logHas("tajne heslo"));
    // The record keeps what the listing found.
    EXPECT_FALSE(record().JeInstalSluzba);
}

TEST_F(ServiceTest, ALinkLeftWhereTheInstallerGoesIsReplacedNotWrittenThrough) {
    t.dir.write("elsewhere.txt", "keep");
    std::error_code ec;
    std::filesystem::create_symlink(t.dir / "elsewhere.txt", installerFile(), ec);
    if (ec) GTEST_SKIP() << "links cannot be made here: " << ec.message();

    service.installOrRemoveService();

    EXPECT_EQ(t.dir.read("elsewhere.txt"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(installerFile()));
    EXPECT_EQ(t.dir.read("ZemoSluzbaInstal.exe"), std::string(program.begin(), program.end()));
    ASSERT_EQ(t.os.started.size(), 1u);
}

TEST_F(ServiceTest, TheTestServerSwitchIsAnnouncedBeforeTheInstallerRuns) {
    t.server.onQuery("select dbo.if09_TESTWEBSLUZBA()", rows({""}, {{1}}));
    service.installOrRemoveService();
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Instalace nastaví webové služby na testovací servery (eet...) v ZemoSluzba.ini",
                              " Instalace dokončena "}));
    EXPECT_EQ(t.os.started.size(), 1u);
}

TEST_F(ServiceTest, AnInstalledServiceIsRemovedWithItsOwnCommandLine) {
    record().JeInstalSluzba = true;
    service.installOrRemoveService();
    ASSERT_EQ(t.os.started.size(), 1u);
    EXPECT_EQ(t.os.started[0].commandLine, "/U Firma");
    EXPECT_EQ(t.os.started[0].verb, "runas");
    EXPECT_EQ(messages(), std::vector<std::string>{" Odinstalace dokončena "});
}

TEST_F(ServiceTest, WithInstallationUntickedTheButtonDoesNothing) {
    record().InstalSluzba = false;
    service.installOrRemoveService();
    EXPECT_TRUE(t.os.started.empty());
    EXPECT_TRUE(t.ui->messages.empty());
    EXPECT_EQ(t.server.countContaining("Rei_aktmoduly"), 0);
}

TEST(Service, TheCompileDateWarnsButTheInstallerRunsAllTheSame) {
    struct Case {
        std::optional<std::string> stamp;   // none: no row for the service
        std::string warning;                // empty: none
    };
    const std::vector<Case> cases{
        {"20171121", "Nelze spustit službu, protože platná verze služby v nainstalované verzi na databázi Firma musí "
                     "být od verze 20171121.\r\n Nainstalujte aktuální reinstalaci."},
        {"20171122", ""},
        {std::nullopt, "Služba není v nainstalované verzi. \r\nNainstalujte aktuální reinstalaci."},
    };
    for (const auto& c : cases) {
        ServiceWorld f(false);
        if (c.stamp) f.serviceDate(*c.stamp);
        else f.t.server.onQuery(kServiceDateQuery, rows({"datumcompilace"}, {}));
        f.t.server.onQuery(kInstallerQuery, rows({"SOUBOR", "ULOHA"}, {{"ZemoSluzbaInstal.exe", f.program}}));
        f.service.installOrRemoveService();
        std::vector<std::string> expected;
        if (!c.warning.empty()) expected.push_back(c.warning);
        expected.push_back(" Instalace dokončena ");
        EXPECT_EQ(f.messages(), expected) << c.stamp.value_or("(none)");
        EXPECT_EQ(f.t.os.started.size(), 1u);
    }
}

TEST(Service, WithoutAnInstallerInTheDatabaseNothingIsStarted) {
    struct Case {
        std::string name;
        std::function<void(test::FakeServer&)> script;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no row", [](test::FakeServer& server) { server.onQuery(kInstallerQuery, rows({"SOUBOR", "ULOHA"}, {})); },
         "Instalační program služby (ZemoSluzbaInstal.exe) není v databázi Firma.\r\nNainstalujte aktuální "
         "reinstalaci."},
        {"empty program",
         [](test::FakeServer& server) {
             server.onQuery(kInstallerQuery, rows({"SOUBOR", "ULOHA"}, {{"ZemoSluzbaInstal.exe", nullptr}}));
         },
         "Instalační program služby (ZemoSluzbaInstal.exe) není v databázi Firma.\r\nNainstalujte aktuální "
         "reinstalaci."},
        {"query fails",
         [](test::FakeServer& server) { server.failWith(kInstallerQuery, 208, "Invalid object name 'Rei_aktmoduly'."); },
         "Instalační program služby nelze načíst z databáze Firma."},
    };
    for (const auto& c : cases) {
        ServiceWorld f(false);
        f.serviceDate("20240501");
        c.script(f.t.server);
        f.service.installOrRemoveService();
        EXPECT_TRUE(f.t.os.started.empty()) << c.name;
        ASSERT_FALSE(f.t.ui->messages.empty()) << c.name;
        EXPECT_EQ(f.t.ui->messages.back().text, c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(f.installerFile())) << c.name;
    }
}

TEST_F(ServiceTest, AFailingInstallerIsReportedWithItsExitCode) {
    t.os.exitCode = 5;
    service.installOrRemoveService();
    EXPECT_EQ(messages(), std::vector<std::string>{"Instalace služby se nezdařila, návratový kód 5."});
    EXPECT_TRUE(t.logHas("Instalace služby se nezdařila, návratový kód 5."));

    record().JeInstalSluzba = true;
    t.ui->messages.clear();
    t.os.startSucceeds = false;   // elevation refused
    service.installOrRemoveService();
    EXPECT_EQ(messages(), std::vector<std::string>{"Instalační program služby nelze spustit: Operace byla zrušena "
                                                   "uživatelem."});
}

TEST(Service, AnInstallerWithoutTheExpectedPublishersSignatureNeverRuns) {
    struct Case {
        std::string ini;
        bool untrusted;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"", true, "Podpis souboru není platný."},
        {"[SQL]\nVYDAVATELSLUZBY=Vyrobce s.r.o.\n", false, "Soubor podepsal \"Microsoft Corporation\", očekáván je \"Vyrobce s.r.o.\"."},
    };
    for (const Case& c : cases) {
        ServiceWorld f;
        if (!c.ini.empty()) f.t.writeIni(c.ini);
        if (c.untrusted) f.t.os.untrustedFiles = {"ZemoSluzbaInstal.exe"};
        f.service.installOrRemoveService();
        EXPECT_TRUE(f.t.os.started.empty()) << c.reason;
        EXPECT_EQ(f.messages(), std::vector<std::string>{"Instalační program služby nemá platný podpis vydavatele, "
                                                         "nespustí se a byl smazán. " + c.reason});
        EXPECT_FALSE(std::filesystem::exists(f.installerFile()));
    }
    // The expected publisher's signature, its revocation known only from the cache, lets it run.
    ServiceWorld f;
    f.t.writeIni("[SQL]\nVYDAVATELSLUZBY=vyrobce S.R.O.\n");
    f.t.os.signer = "Vyrobce s.r.o.";
    f.t.os.revocationOffline = true;
    f.service.installOrRemoveService();
    EXPECT_EQ(f.t.os.started.size(), 1u);
    EXPECT_TRUE(f.t.logHas("Odvolání certifikátu souboru " + f.installerFile() + " nelze ověřit"));
}

TEST_F(ServiceTest, WhereNoWindowsProgramRunsTheOperatorIsToldAndNothingHappens) {
    t.os.windowsPrograms = false;
    service.installOrRemoveService();
    record().JeInstalSluzba = true;
    service.installOrRemoveService();
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Službu pro ZEMO databáze Firma lze nainstalovat jen z počítače s Windows.",
                              "Službu pro ZEMO databáze Firma lze odinstalovat jen z počítače s Windows."}));
    EXPECT_TRUE(t.os.started.empty());
    EXPECT_EQ(t.server.countContaining("Rei_aktmoduly"), 0);
    EXPECT_FALSE(std::filesystem::exists(installerFile()));
}

TEST_F(ServiceTest, ElevationOnlyWhereUserAccountControlIsOn) {
    struct Case {
        int major;
        std::optional<std::string> enableLua;   // none: the key cannot be opened
        bool active;
    };
    for (const Case& c : {Case{10, "1", true}, Case{6, "1", true}, Case{10, "0", false}, Case{5, "1", false},
                          Case{10, std::nullopt, false}}) {
        t.os.registry.clear();
        t.os.started.clear();
        t.os.version.major = c.major;
        if (c.enableLua) t.os.registry[std::string(kUacKey) + "|EnableLUA"] = *c.enableLua;
        EXPECT_EQ(service.IsUACActive(), c.active) << c.major << " " << c.enableLua.value_or("-");
        service.ExecuteFile("setup.exe", "", ServiceInstaller::kElevated);
        ASSERT_EQ(t.os.started.size(), 1u);
        EXPECT_EQ(t.os.started[0].verb, c.active ? "runas" : "");
    }
}

TEST_F(ServiceTest, ExecuteFileAnswersMinusOneZeroOrTheExitCode) {
    t.os.exitCode = 7;
    EXPECT_EQ(service.ExecuteFile("a.exe", "", ServiceInstaller::kWait), 7);
    EXPECT_EQ(service.ExecuteFile("a.exe", "", ServiceInstaller::kHidden), 0);
    EXPECT_FALSE(t.os.started.back().wait);
    EXPECT_TRUE(t.os.started.back().hidden);
    t.os.startSucceeds = false;
    std::string reason;
    EXPECT_EQ(service.ExecuteFile("a.exe", "", ServiceInstaller::kWait, &reason), -1);
    EXPECT_FALSE(reason.empty());
}

TEST(Service, TheRunInstallsOnlyInteractivelyForARecordThatAsksAndHasNoService) {
    struct Case {
        std::string name;
        RunMode mode;
        bool instalSluzba, jeInstalSluzba;
        bool installs;
    };
    const std::vector<Case> cases{
        {"interactive", RunMode::interactive, true, false, true},
        {"/AUTO", RunMode::autoStart, true, false, false},
        {"/ZEMOSTART", RunMode::zemoStart, true, false, false},
        {"/SLUZBASTART", RunMode::sluzbaStart, true, false, false},
        {"not asked for", RunMode::interactive, false, false, false},
        {"already reporting", RunMode::interactive, true, true, false},
    };
    for (const auto& c : cases) {
        ServiceWorld f;
        f.t.server.onQuery("select @@SPID", rows({"spid"}, {{55}}));
        f.s.mode = CurrentRunMode(c.mode);
        f.record().InstalSluzba = c.instalSluzba;
        f.record().JeInstalSluzba = c.jeInstalSluzba;
        f.s.target.name = "Firma";
        EXPECT_TRUE(f.t.app->reinstallRun.VlastniInstalace().isDone()) << c.name;
        EXPECT_EQ(f.t.os.started.size(), c.installs ? 1u : 0u) << c.name;
        if (c.installs) {
            EXPECT_EQ(f.t.os.started[0].commandLine.rfind("/I Firma SRV sa", 0), 0u);
        }
    }
}

TEST_F(ServiceTest, SidePanelEditsLandInTheCurrentRecordUnlessThePanelIsBeingFilled) {
    DBZemo other{"Druha"};
    other.InstalSluzba = true;
    other.CestaSluzba = "C:\\VELTAR\\ZEMOSLUZBA_Druha\\";
    s.FSeznamDBZemo.push_back(other);
    t.app->selection.listDatabases({"Firma", "Druha"});
    t.chooseCurrentDatabase(1);
    auto& catalogue = t.app->catalogue;

    {
        const auto filling = t.app->databases.whileFillingPanel();
        catalogue.keepServiceChoice(false);
        catalogue.keepServiceFolder("D:\\Jinam\\");
        EXPECT_EQ(s.FSeznamDBZemo[1], other);
    }

    catalogue.keepServiceChoice(false);
    catalogue.keepServiceFolder("D:\\Jinam\\");
    EXPECT_FALSE(s.FSeznamDBZemo[1].InstalSluzba);
    EXPECT_EQ(s.FSeznamDBZemo[1].CestaSluzba, "D:\\Jinam\\");
    EXPECT_TRUE(s.FSeznamDBZemo[0].InstalSluzba);
    EXPECT_EQ(s.FSeznamDBZemo[0].CestaSluzba, "C:\\VELTAR\\ZEMOSLUZBA_Firma\\");
}

}  // namespace
}  // namespace vz
