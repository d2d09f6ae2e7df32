/*
 * Tests SqlDriverInstallation: which systems may get the SQL driver, which update package and
 * driver address each system needs, and how the configured download base is turned into an https
 * address. It also covers the sequence of download, signature check, start and cleanup of the
 * temporary folder, and how exit codes and check failures end it. The Driver fixture swaps in a
 * downloader that records each address, asserts the target folder was emptied first and writes a
 * small file when the answer is success. The last tests follow the ServerChecks offer of the
 * driver, from DriverCheck through claimDriverOffer to the installation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes/test_app.h"
#include "setup/sql_driver_installation.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using Arch = Os::Architecture;

// Expected normalised base for the ODBCURL value the fixture writes; every expected address is
// built from it.
const char kBase[] = "https://download.example.cz";

// The driver installation over the fake Os, with a download that writes what a server would
// send and records the addresses.
struct Driver {
    test::TestApp t;
    SqlDriverInstallation& setup = t.app->driverInstallation;
    std::vector<std::string> downloads;
    // Default answer is a successful download with no error text; tests replace it to simulate a
    // failed download.
    DownloadOutcome answer{true, {}};

    Driver() {
        // The value has no scheme and a trailing slash, so every test also exercises the
        // normalisation into kBase.
        t.writeIni("[SQL]\nODBCURL=download.example.cz/\n");
        // The temporary folder goes into the work folder, never into the current folder.
        t.app->state.FTemp2 = (t.dir / "work").string();
        fs::create_directory(t.dir / "work");
        // current_path is process-wide. Pointing it at the test folder keeps any write into the
        // current folder inside what the test can inspect.
        fs::current_path(t.dir.path());
        // The lambda captures `this`, so a Driver must not be copied or moved after construction.
        setup.setDownloader([this](const std::string& address, const fs::path& target) {
            downloads.push_back(address);
            EXPECT_TRUE(fs::is_empty(target.parent_path())) << "the folder is emptied first";
            // Writes the file only on success, so a failed download leaves nothing to verify or
            // start.
            if (answer.ok) std::ofstream(target, std::ios::binary) << "package";
            return answer;
        });
    }
    // Positional fake version fields: the major and minor numbers, and a product type where 1 is a
    // workstation and 3 a server, as the Windows version info defines them.
    void windows(int code, int major, int minor, int productType, Arch architecture) {
        t.os.versionCode = code;
        t.os.version = {2, major, minor, 0, "", productType, "Windows"};
        t.os.architecture = architecture;
    }
    // The zODBC folder under work is where the packages go; its absence shows cleanup ran.
    bool tmpFolderGone() const { return !fs::exists(t.dir / "work" / "zODBC"); }
    std::string wusa() const { return t.os.system + "\\wusa.exe"; }
};

TEST(SqlDriverInstallation, OfferedOnWindowsButXpVistaAndSevenWithoutServicePack) {
    struct Case {
        bool windows;
        int code;
        std::string servicePack;
        bool allowed;
    };
    // Codes below 17 are refused even with a service pack, 17 only with one. 18, 20 and the
    // unrecognised 0 are allowed, and nothing is allowed outside Windows.
    const Case cases[] = {{true, 11, "Service Pack 3", false}, {true, 13, "", false}, {true, 15, "Service Pack 2", false},
                          {true, 17, "", false},               {true, 17, "Service Pack 1", true},
                          {true, 18, "", true},                {true, 20, "", true},
                          {true, 0, "", true},                 {false, 0, "", false}};
    for (const Case& c : cases) {
        Driver d;
        d.t.os.windowsPrograms = c.windows;
        d.t.os.versionCode = c.code;
        d.t.os.version.servicePack = c.servicePack;
        EXPECT_EQ(d.setup.isAllowedToInstalSQLDriver(), c.allowed) << c.code << " " << c.servicePack;
    }
}

TEST(SqlDriverInstallation, TheUpdateOnlyWhereThisWindowsNeedsAndLacksIt) {
    struct Case {
        int code, major, minor, productType;
        Arch architecture;
        bool hotFixInstalled;
        std::string path;   // empty: no update
    };
    // An update is chosen by version, product type and width: 6.3 with product type 3 gets none,
    // nor do 10.x and Arm64, nor any system where the hotfix is already listed.
    const Case cases[] = {
        {20, 6, 2, 3, Arch::X64, false, "/downloads/oledb/Win2012x64/Win2012Windows8-RT-KB2999226-x64.msu"},
        {20, 6, 2, 3, Arch::X64, true, ""},
        {17, 6, 1, 1, Arch::X86, false, "/downloads/oledb/Win7x86/Windows6.1-KB2999226-x86.msu"},
        {17, 6, 1, 1, Arch::X64, true, ""},
        {19, 6, 2, 1, Arch::X64, false, "/downloads/oledb/Win8x64/Windows8-RT-KB2999226-x64.msu"},
        {0, 6, 3, 1, Arch::X86, false, "/downloads/oledb/Win81x86/Windows8.1-KB2999226-x86.msu"},
        {0, 6, 3, 3, Arch::X64, false, ""},    // Server 2012 R2
        {0, 10, 0, 1, Arch::X64, false, ""},   // Windows 10 and 11
        {17, 6, 1, 1, Arch::Arm64, false, ""},
    };
    for (const Case& c : cases) {
        Driver d;
        d.windows(c.code, c.major, c.minor, c.productType, c.architecture);
        // The listed hotfix is in lower case and still counts, so the match ignores case.
        if (c.hotFixInstalled) d.t.os.hotFixes = {"KB4000000", "kb2999226"};
        EXPECT_EQ(d.setup.updateAddress(), c.path.empty() ? "" : kBase + c.path) << c.code << " " << c.major << "." << c.minor;
    }
}

TEST(SqlDriverInstallation, TheDriverByProcessor) {
    Driver d;
    // The fake's default architecture is x64.
    EXPECT_EQ(d.setup.driverAddress(), std::string(kBase) + "/downloads/odbc/msodbcsql_x64.msi");
    d.t.os.architecture = Arch::X86;
    EXPECT_EQ(d.setup.driverAddress(), std::string(kBase) + "/downloads/odbc/msodbcsql_x86.msi");
    // The older key still gives the address when the new one is not set.
    d.t.writeIni("[SQL]\nOLEDBURL=https://old.example.cz\n");
    EXPECT_EQ(d.setup.driverAddress(), "https://old.example.cz/downloads/odbc/msodbcsql_x86.msi");
    d.t.os.architecture = Arch::Arm64;
    // Arm64 has no driver package, and the whole flow then downloads and starts nothing.
    EXPECT_EQ(d.setup.driverAddress(), "");
    d.setup.prepareOSForDriverInstallation();
    d.setup.instalSQLDriver();
    EXPECT_TRUE(d.downloads.empty());
    EXPECT_TRUE(d.t.os.started.empty());
}

TEST(SqlDriverInstallation, DownloadsAlwaysGoOverHttps) {
    // An empty value stays empty. A missing scheme is added, http is replaced by https, and
    // surrounding blanks and a trailing slash are removed while the path is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"download.example.cz", kBase},
        {"http://download.example.cz/", kBase},
        {" https://download.example.cz/zemo/ ", std::string(kBase) + "/zemo"},
    };
    for (const auto& [configured, base] : cases) EXPECT_EQ(driverDownloadBase(configured), base) << configured;
}

// Server 2012 x64: the update is fetched and started first, then the driver. Each is saved under a
// fixed name in zODBC and verified before its start.
TEST(SqlDriverInstallation, UpdateAndDriverAreFetchedCheckedAndInstalled) {
    Driver d;
    d.windows(20, 6, 2, 3, Arch::X64);
    d.setup.prepareOSForDriverInstallation();
    d.setup.instalSQLDriver();
    EXPECT_EQ(d.downloads, (std::vector<std::string>{
                               std::string(kBase) + "/downloads/oledb/Win2012x64/Win2012Windows8-RT-KB2999226-x64.msu",
                               std::string(kBase) + "/downloads/odbc/msodbcsql_x64.msi"}));
    const std::string folder = (d.t.dir / "work" / "zODBC").string();
    EXPECT_EQ(d.t.os.verifiedFiles, (std::vector<std::string>{(fs::path(folder) / "KB2999226.msu").string(),
                                                              (fs::path(folder) / "msodbcsql18.msi").string()}));
    ASSERT_EQ(d.t.os.started.size(), 2u);
    EXPECT_EQ(d.t.os.started[0].program, d.wusa());
    // The update runs through wusa in the package folder with a relative file name, so the working
    // folder must be zODBC.
    EXPECT_EQ(d.t.os.started[0].commandLine, "KB2999226.msu /quiet");
    EXPECT_EQ(d.t.os.started[0].workingFolder, folder);
    EXPECT_EQ(d.t.os.started[1].program, (fs::path(folder) / "msodbcsql18.msi").string());
    EXPECT_EQ(d.t.os.started[1].commandLine, "/qb! REBOOT=ReallySuppress IACCEPTMSODBCSQLLICENSETERMS=YES");
    // The driver package is waited for, so its exit code can be judged before cleanup.
    EXPECT_TRUE(d.t.os.started[1].wait);
    EXPECT_TRUE(d.tmpFolderGone());
    EXPECT_TRUE(d.t.ui->messages.empty());
}

TEST(SqlDriverInstallation, APackageThatFailsItsCheckIsNeverStarted) {
    Driver bad;
    bad.t.os.untrustedFiles = {"msodbcsql18.msi"};
    try {
        bad.setup.instalSQLDriver();
        FAIL() << "an untrusted package passed";
    } catch (const std::exception& e) {
        // rfind at position 0 returning 0 checks that the message starts with this text.
        EXPECT_EQ(std::string(e.what()).rfind("Stažený soubor msodbcsql18.msi nemá platný podpis vydavatele a byl smazán.", 0), 0u)
            << e.what();
    }
    EXPECT_TRUE(bad.t.os.started.empty());
    EXPECT_TRUE(bad.tmpFolderGone());

    // Validly signed, but by somebody else.
    Driver other;
    other.t.os.signer = "Somebody Else Ltd";
    try {
        other.setup.instalSQLDriver();
        FAIL() << "a package of another publisher passed";
    } catch (const std::exception& e) {
        // The message names both the actual signer and the expected publisher.
        EXPECT_NE(std::string(e.what()).find("\"Somebody Else Ltd\", očekáván je \"Microsoft Corporation\""),
                  std::string::npos) << e.what();
    }
    EXPECT_TRUE(other.t.os.started.empty());

    // A revocation server out of reach refuses nothing by itself; the log says so.
    Driver offline;
    offline.t.os.revocationOffline = true;
    // Revocation unreachable: the install continues, one package starts, and the log records the
    // unverifiable state.
    offline.setup.instalSQLDriver();
    EXPECT_EQ(offline.t.os.started.size(), 1u);
    EXPECT_TRUE(offline.t.logHas("nelze ověřit (server pro odvolané certifikáty je nedostupný)"));

    Driver failed;
    // A failed download throws before any file is verified or started.
    failed.answer = {false, "HTTP 404"};
    EXPECT_THROW(failed.setup.instalSQLDriver(), std::runtime_error);
    EXPECT_TRUE(failed.t.os.verifiedFiles.empty());
    EXPECT_TRUE(failed.t.os.started.empty());
}

TEST(SqlDriverInstallation, ExitCodesOfTheDriverPackage) {
    // Exit 0 is silent, 3010 gives one message, 1603 throws with the exact text. The temporary
    // folder is removed in all three.
    for (const int code : {0, 3010, 1603}) {
        Driver d;
        d.t.os.exitCode = code;
        if (code == 1603) {
            try {
                d.setup.instalSQLDriver();
                FAIL() << "a failed package passed";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Instalační program msodbcsql18.msi skončil s chybou 1603.");
            }
        } else {
            d.setup.instalSQLDriver();
        }
        EXPECT_EQ(d.t.ui->messages.size(), code == 3010 ? 1u : 0u) << code;
        EXPECT_TRUE(d.tmpFolderGone());
    }
}

TEST(SqlDriverInstallation, TheUpdateNotNeededHereOrAlreadyThereLetsTheDriverFollow) {
    // 0x80240017 does not fit in int, so the cast yields a negative value that must match the int
    // exit code wusa reports.
    for (const int code : {0x240006, static_cast<int>(0x80240017u), 1603}) {
        Driver d;
        d.windows(17, 6, 1, 1, Arch::X64);
        d.t.os.exitCode = code;
        // Only the first wait, for wusa, sees `code`; the exit code is then reset so the driver
        // package that follows succeeds.
        d.t.os.whenWaited = [&d] { d.t.os.exitCode = 0; };   // wusa answers `code`, the driver's package 0
        if (code == 1603) {
            EXPECT_THROW(d.setup.prepareOSForDriverInstallation(), std::runtime_error);
        } else {
            d.setup.prepareOSForDriverInstallation();
            d.setup.instalSQLDriver();
        }
        // With 1603 preparation throws after wusa alone; the two accepted codes let the driver
        // start as well.
        EXPECT_EQ(d.t.os.started.size(), code == 1603 ? 1u : 2u) << code;
        EXPECT_TRUE(d.tmpFolderGone());
    }
}

TEST(SqlDriverInstallation, NothingIsPutIntoOrEmptiedInTheCurrentFolder) {
    Driver d;
    // Folders with the temporary folders' names in the new current folder must survive untouched.
    d.t.dir.write("elsewhere/zMSOLEDB/keep.txt", "k");
    d.t.dir.write("elsewhere/zODBC/keep.txt", "k");
    fs::current_path(d.t.dir / "elsewhere");   // as a scheduled task starts, in another folder
    d.setup.instalSQLDriver();
    EXPECT_EQ(d.t.os.started.size(), 1u);
    EXPECT_EQ(d.t.dir.read("elsewhere/zMSOLEDB/keep.txt"), "k");
    EXPECT_EQ(d.t.dir.read("elsewhere/zODBC/keep.txt"), "k");
    EXPECT_TRUE(d.tmpFolderGone());
    // Restore the process-wide current folder, since the removed test folder must not remain
    // current.
    fs::current_path(d.t.dir.path());
}

// Start-up leaves the offer for the window's first activation; the installation is judged by
// the driver it brought.
TEST(SqlDriverInstallation, AnInstalledDriverIsNotOfferedAgainAndAMissingOneIsNamed) {
    // `installs` decides whether the fake package adds the ODBC driver to the list when it is
    // waited for.
    for (const bool installs : {true, false}) {
        Driver d;
        d.t.os.drivers = {"SQL Server"};
        d.t.os.whenWaited = [&d, installs] {
            if (installs) d.t.os.drivers.push_back("ODBC Driver 18 for SQL Server");
        };
        // Two yes answers are queued in case the offer comes twice; the test expects only one
        // question.
        d.t.ui->answers = {true, true};
        for (int start = 0; start < 2; ++start) {
            d.t.app->serverChecks.DriverCheck();
            // DriverCheck alone must not raise a second question.
            EXPECT_TRUE(d.t.ui->questions.size() <= 1u) << "offered before the window is shown";
            if (d.t.app->serverChecks.claimDriverOffer()) d.t.app->serverChecks.offerDriverInstallation();
            // claimDriverOffer yields true at most once, so a second claim finds nothing.
            EXPECT_FALSE(d.t.app->serverChecks.claimDriverOffer());
            // Without an installed driver a second start is not tried, and the missing driver is
            // reported by message.
            if (!installs) break;
        }
        EXPECT_EQ(d.t.ui->questions.size(), 1u);
        EXPECT_EQ(d.downloads.size(), 1u);
        EXPECT_EQ(d.t.os.started.size(), 1u);
        if (installs) {
            EXPECT_TRUE(d.t.ui->messages.empty());
        } else {
            ASSERT_EQ(d.t.ui->messages.size(), 1u);
            EXPECT_NE(d.t.ui->messages[0].text.find("stále nenachází"), std::string::npos);
        }
    }
}

TEST(SqlDriverInstallation, TheDriverCheckOffersItOnlyWithADownloadAddress) {
    Driver d;
    d.t.os.drivers = {"SQL Server"};
    d.t.ui->answers = {true};
    // DriverCheck only marks the offer, so no question yet.
    d.t.app->serverChecks.DriverCheck();
    EXPECT_TRUE(d.t.ui->questions.empty());
    d.t.app->startup.postUnattendedStart();
    // postUnattendedStart queues the offer, and runPosted runs it: one question and one download.
    d.t.ui->runPosted();
    ASSERT_EQ(d.t.ui->questions.size(), 1u);
    EXPECT_EQ(d.downloads.size(), 1u);   // Windows 10: no update, the driver only

    // A fresh app without ODBCURL gives no question but one message naming the missing ini key.
    test::TestApp none;
    none.os.drivers = {"SQL Server"};
    none.app->serverChecks.DriverCheck();
    EXPECT_TRUE(none.ui->questions.empty());
    ASSERT_EQ(none.ui->messages.size(), 1u);
    EXPECT_EQ(none.ui->messages[0].text,
              "Nový driver pro připojení k SQL serveru nelze stáhnout: v souboru vurazavur.ini není vyplněna adresa "
              "pro stažení (klíč ODBCURL v sekci SQL).");
}

}  // namespace
}  // namespace vz
