#include <gtest/gtest.h>

#include "app/startup.h"
#include "fakes/test_app.h"
#include "setup/sql_driver_setup.h"

namespace vz {
namespace {

using test::rows;

// A driver installation that allows itself and records what it was asked to do.
struct RecordingDriverSetup : SqlDriverSetup {
    bool isAllowedToInstalSQLDriver() override { return true; }
    void prepareOSForDriverInstallation() override { calls.push_back("prepare"); }
    void instalSQLDriver() override { calls.push_back("install"); }
    std::vector<std::string> calls;
};

const char kOffer[] =
    "Nainstalujte nový driver pro připojení k SQL servru. \r\n\r\n"
    "Instalace vyžaduje mít nainstalovanou aktualizaci KB2999226.\r\n"
    "V případě nepřítomnosti této aktualizace na Vašem počítači, se\r\n"
    "tato aktualizace automaticky stáhne a nainstaluje.\r\n"
    "(Po dokončení instalace doporučujeme uzavření ZOVER a restartování počítače)";

TEST(DriverCheck, ACurrentDriverOrAnOlderOneWithoutAnAllowedInstallationShowsNothing) {
    const std::vector<std::vector<std::string>> lists{
        {"ODBC Driver 18 for SQL Server"},
        {"PostgreSQL Unicode", "odbc driver 17 for sql server"},
        {"FreeTDS"},                                  // the platform's own driver here
        {"SQL Server Native Client 11.0"},            // older driver: nothing to offer it with
    };
    for (const auto& drivers : lists) {
        test::TestApp t;
        t.writeIni("[DEBUG]\nPriorita=9\n");
        t.os.windowsPrograms = false;   // where the driver's installation is not offered
        t.os.drivers = drivers;
        EXPECT_NO_THROW(t.app->serverChecks.DriverCheck()) << drivers[0];
        EXPECT_TRUE(t.ui->questions.empty());
        EXPECT_TRUE(t.ui->messages.empty());
        EXPECT_TRUE(t.logHas("Z: DriverCheck"));
        EXPECT_TRUE(t.logHas("K: DriverCheck"));
    }
}

TEST(DriverCheck, NoSqlServerDriverAtAllFailsWithItsCause) {
    test::TestApp t;
    t.os.drivers = {"PostgreSQL Unicode"};
    try {
        t.app->serverChecks.DriverCheck();
        FAIL() << "no error";
    } catch (const DriverMissingError& e) {
        const std::string cause = "Na počítači není nainstalovaný žádný ovladač pro připojení k SQL serveru.\r\n";
        EXPECT_EQ(std::string(e.what()).rfind(cause, 0), 0u) << e.what();
#ifndef _WIN32
        EXPECT_EQ(std::string(e.what()).rfind(cause + "Nainstalujte ovladač FreeTDS (balíček tdsodbc)", 0), 0u) << e.what();
#endif
    }
    // An old driver the connections do not choose does not count either.
    t.os.drivers = {"SQL Server Native Client 10.0"};
    EXPECT_THROW(t.app->serverChecks.DriverCheck(), DriverMissingError);
    // A driver named in the configuration counts when it is installed, and only then.
    t.writeIni("[SQL]\nODBCDRIVER=PostgreSQL Unicode\n");
    t.os.drivers = {"PostgreSQL Unicode"};
    EXPECT_NO_THROW(t.app->serverChecks.DriverCheck());
    t.os.drivers = {"ODBC Driver 18 for SQL Server"};
    try {
        t.app->serverChecks.DriverCheck();
        FAIL() << "a configured driver that is not installed passed";
    } catch (const DriverMissingError& e) {
        EXPECT_STREQ(e.what(), "Ovladač ODBC \"PostgreSQL Unicode\" (klíč ODBCDRIVER v sekci SQL) není nainstalovaný.");
    }
}

TEST(DriverCheck, AnAllowedInstallationIsOfferedAndRunsOnYes) {
    for (const bool yes : {true, false}) {
        test::TestApp t;
        RecordingDriverSetup setup;
        t.app->serverChecks.setDriverSetup(&setup);
        t.writeIni("[SQL]\nOLEDBURL=download.example.cz\n");
        t.os.drivers = {"SQL Server"};
        t.app->state.SQLProvider = "Provider=SQLOLEDB.1;";
        t.ui->answers = {yes};
        t.app->serverChecks.DriverCheck();
        EXPECT_TRUE(t.ui->questions.empty());   // offered once the window is shown
        ASSERT_TRUE(t.app->serverChecks.claimDriverOffer());
        t.app->serverChecks.offerDriverInstallation();
        ASSERT_EQ(t.ui->questions.size(), 1u);
        EXPECT_EQ(t.ui->questions[0].text, kOffer);
        const std::vector<std::string> expected = yes ? std::vector<std::string>{"prepare", "install"} : std::vector<std::string>{};
        EXPECT_EQ(setup.calls, expected);
        EXPECT_EQ(t.app->state.SQLProvider, "Provider=SQLOLEDB.1;");
    }
}

TEST(DriverCheck, NothingIsOfferedWhileNoDriverInstallationIsPluggedIn) {
    test::TestApp t;
    t.app->serverChecks.setDriverSetup(nullptr);
    t.os.drivers = {"SQL Server"};
    EXPECT_FALSE(t.app->serverChecks.isAllowedToInstalSQLDriver());
    t.app->serverChecks.DriverCheck();
    EXPECT_TRUE(t.ui->questions.empty());
}

// An unattended start shows no box and asks nothing about the driver, also where its
// installation would be offered: its configuration is checked first, a missing current driver
// is logged and the best installed one used, and with none at all the start is refused at once.
TEST(DriverCheck, AnUnattendedStartNeverWaitsOnTheDriver) {
    const struct {
        const char* ini;
        std::vector<std::string> drivers;
        bool refused;
        const char* logged;
    } cases[] = {
        {"[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\n[AUTOSTART]\nUSER=sa\n", {"SQL Server Native Client 11.0"}, false,
         "Na počítači není nainstalovaný ODBC Driver 17 ani 18 for SQL Server; připojení použije ovladač "
         "SQL Server Native Client 11.0"},
        {"[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\nODBCURL=download.example.cz\n[AUTOSTART]\nUSER=sa\n",
         {"PostgreSQL Unicode", "SQL Server"}, false, "připojení použije ovladač SQL Server "},
        {"[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\n[AUTOSTART]\nUSER=sa\n", {"PostgreSQL Unicode"}, true,
         "Nic se nespustí: Na počítači není nainstalovaný žádný ovladač pro připojení k SQL serveru."},
        // The configuration's fault is told first, not the driver's.
        {"", {}, true, "Nic se nespustí: V souboru vurazavur.ini chybí název SQL serveru"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        test::TestApp t;
        RecordingDriverSetup setup;
        t.app->serverChecks.setDriverSetup(&setup);
        t.writeIni(c.ini);
        t.os.drivers = c.drivers;
        t.app->startup.initialize({"/AUTO"}, "DATECOMPILE:202612142200");
        EXPECT_TRUE(t.ui->messages.empty());
        EXPECT_TRUE(t.ui->questions.empty());
        EXPECT_FALSE(t.app->serverChecks.claimDriverOffer());
        EXPECT_TRUE(setup.calls.empty());
        EXPECT_EQ(t.app->startup.startRefused(), c.refused);
        EXPECT_EQ(programExitStatus(t.app->state), c.refused ? ExitStartRefused : 0);
        EXPECT_TRUE(t.logHas(c.logged));
    }
}

TEST(VersionPart, ReadsWholeNumbersBetweenTheDots) {
    struct Case { std::string version; int k, part; };
    const std::vector<Case> cases{
        {"10.00.4000", 1, 10}, {"10.00.4000", 2, 0},  {"10.00.4000", 3, 4000}, {"10.50.1600", 2, 50},
        {"12.0.6024.0", 3, 0}, {"12", 1, 0},          {"12", 3, 12},           {"", 1, 0},
        {"x.y.z", 1, 0},       {"08.00.2039", 1, 8},
    };
    for (const auto& k : cases) EXPECT_EQ(VersionPart(k.version, k.k), k.part) << k.version << " " << k.k;
}

TEST(CheckSQLVersion, RefusesServersOlderThan2005And2008WithoutServicePack2) {
    struct Case { std::string version; bool tooOld; std::string text; };
    const std::string sp2 = " má být minimálně 10.00.4000 (SP2) (MSSQL 2008) - stáhněte a nainstalujte verzi z "
                            "https://www.microsoft.com/en-us/download/details.aspx?id=12548";
    const std::vector<Case> cases{
        {"10.00.2531", true, "Verze MSSQL je 10.00.2531" + sp2},
        {"10.00.4000", false, ""},
        {"10.50.1600", false, ""},
        {"08.00.2039", true, "Verze MSSQL je 8 ma být 9 (MSSQL 2005) - nainstalujte např. MSDE2000 z našeho CD"},
        {"09.00.5000", false, ""},
        {"nelze", true, "Verze MSSQL je 0 ma být 9 (MSSQL 2005) - nainstalujte např. MSDE2000 z našeho CD"},
    };
    for (const auto& k : cases) {
        test::TestApp t;
        t.server.properties["DBMS Version"] = k.version;
        EXPECT_EQ(_CheckSQLVersion(t.app->log, *t.app->state.ADC_master, t.settings.sql2008Sp2Url), k.tooOld)
            << k.version;
        EXPECT_TRUE(t.logHas("Verze MSSQL " + k.version));
        if (k.tooOld) {
            ASSERT_EQ(t.ui->messages.size(), 1u) << k.version;
            EXPECT_EQ(t.ui->messages[0].caption, "Chyba verze ");
            EXPECT_EQ(t.ui->messages[0].text, k.text);
        } else {
            EXPECT_TRUE(t.ui->messages.empty()) << k.version;
        }
    }
}

TEST(CheckSQL2014ServicePack, AcceptsOnly2014WithServicePack3AndNewer) {
    struct Case { std::string version; bool accepted; std::string text; bool browser; };
    const std::vector<Case> cases{
        {"12.0.5000.0", false, "Pro SQL2014 je zapotřebí nainstalovat Service Pack 3.", true},
        {"12.0.6024.0", true, "", false},
        {"11.0.7001.0", false, "Tento typ SQL serveru již není podporován.\r\nMinimální konfigurace je SQL2014 SP3", false},
        {"13.0.1601.5", true, "", false},
        {"16.0.1000.6", true, "", false},
    };
    for (const auto& k : cases) {
        test::TestApp t;
        t.server.onQuery("SELECT VERSION = SERVERPROPERTY ('productversion')", rows({"VERSION"}, {{k.version}}));
        EXPECT_EQ(t.app->serverChecks.CheckSQL2014ServicePack().isDone(), k.accepted) << k.version;
        if (k.text.empty()) {
            EXPECT_TRUE(t.ui->messages.empty()) << k.version;
        } else {
            ASSERT_EQ(t.ui->messages.size(), 1u) << k.version;
            EXPECT_EQ(t.ui->messages[0].text, k.text);
        }
        if (k.browser) {
            EXPECT_TRUE(t.ui->messages[0].caption.ends_with(" Service pack pro SQL2014"));
            EXPECT_EQ(t.os.openedUrls, std::vector<std::string>{"https://www.microsoft.com/en-us/download/details.aspx?id=57474"});
        } else {
            EXPECT_TRUE(t.os.openedUrls.empty());
        }
    }
}

TEST(CheckSQL2014ServicePack, AFailedVersionQueryIsNotAccepted) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    t.server.failWith("SERVERPROPERTY", 2812, "Could not find");
    EXPECT_EQ(t.app->serverChecks.CheckSQL2014ServicePack().cause, Outcome::Cause::RunRefused);
    EXPECT_TRUE(t.os.openedUrls.empty());
}

TEST(CheckSQL2014ServicePack, OpensTheConfiguredDownloadPage) {
    test::TestApp t;
    t.writeIni("[SQL]\nSQL2014SP3URL=http://example.test/sp3\n");
    t.server.onQuery("SERVERPROPERTY", rows({"VERSION"}, {{"12.0.4100.1"}}));
    t.app->serverChecks.CheckSQL2014ServicePack();
    EXPECT_EQ(t.os.openedUrls, std::vector<std::string>{"http://example.test/sp3"});
}

}  // namespace
}  // namespace vz
