#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engine/preview_world.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"
#include "support/file_utils.h"
#include "support/json_document.h"

namespace vz {
namespace {

using test::rows;

const char kBaseIni[] = "[SQL]\nSERVER=SRV\nUSER=sluzba\nRei_DATABAZE=FIRMA\nbackup=0\nBEZRESTORE=1\nAUTOZPRAVA=5\n"
                        "[AUTOSTART]\nUSER=sa\nPASSWORD=Tajne-heslo1\n";

// The run lock is there; `own`: this program's master connection holds it.
void lockHeld(test::FakeServer& server, bool own) {
    server.onQuery("SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')", rows({"id"}, {{-7}}));
    server.onQuery("CASE WHEN SPID=@@SPID", rows({"own"}, {{own ? 1 : 0}}));
    server.onQuery("select * from ##ZEMOREINSTALACE",
                   rows({"HOSTNAME", "REINSTALACE_DB", "SPUSTENO", "PROCENTO"},
                        {{"PC-JINDE", "FIRMA", db::Value(db::DateTime{45422.5}), "40.0000"}}));
}

struct Row {
    const char* name;
    std::vector<std::string> parameters;
    std::string ini;                                  // appended to the base configuration
    std::function<void(test::TestApp&)> world;        // before the healthy server
    int status;
    std::string reason;                               // a line of the log that says why
    bool reinstalled;                                 // FIRMA went through the phases
    bool ended;                                       // the run ended with "Konec instalace"
    std::string cause;                                // the report's cause token
};

const char kStaleReport[] = "{\"mode\": \"z minulého běhu\"}";

// What a scheduler sees of an unattended run: the window closes by itself every time (or, when
// nothing can work, is never shown and nothing connects), the exit status names the failure (0
// only when nothing failed), the log tells the reason, and the report beside it is this run's
// and names the cause.
TEST(UnattendedOutcomes, EveryRunEndsWithItsStatusAndItsReasonInTheLog) {
    const std::vector<Row> table = {
        {"auto reinstalls", {"/AUTO"}, "", [](test::TestApp&) {}, 0, "Konec instalace", true, true, ""},
        {"service reinstalls with the install database as it is", {"/SLUZBASTART", "Tajne-heslo1"}, "",
         [](test::TestApp&) {}, 0, "  Začátek instalace databáze FIRMA", true, true, ""},
        {"service takes its password from the environment", {"/SLUZBASTART"}, "",
         [](test::TestApp& t) { t.os.environment["VURAZAVUR_HESLO"] = "Tajne-heslo1"; }, 0, "Konec instalace", true,
         true, ""},
        {"service passes its own lock", {"/SLUZBASTART", "Tajne-heslo1"}, "",
         [](test::TestApp& t) { lockHeld(t.server, true); }, 0, "Konec instalace", true, true, ""},
        {"newer installed version skipped", {"/AUTO"}, "",
         [](test::TestApp& t) {
             t.server.on([](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
                 if (b.database != "FIRMA" || b.sql.find("from rei_aktmoduly") == std::string::npos) return std::nullopt;
                 return test::FakeServer::Response{rows({"DATUMCOMPILACE"}, {{"2025010100"}})};
             });
         },
         0, "Databáze FIRMA přeskočena: Stávající verze je novějsí než instalovaná", false, true, ""},
        {"failed statements are no success", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.failWith("drop table ##SloupceA", 8134, "Divide by zero error encountered."); }, 11,
         "Příkazy SQL, které skončily chybou: ", true, true, "statementErrors"},
        {"login refused", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.refuseLogin("Initial Catalog=master", 18456, "Login failed for user 'sa'"); }, 2,
         "Server SRV odmítl přihlašovací jméno nebo heslo (chyba 18456)", false, false, "login"},
        {"server does not answer", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.refuseLogin("Initial Catalog=master", 0, "Login timeout expired"); }, 2,
         "Server SRV neodpověděl nebo není dosažitelný", false, false, "login"},
        // Driver 18 encrypts by default and refuses a server's self-signed certificate (SQLSTATE 08001).
        {"server certificate not trusted", {"/AUTO"}, "",
         [](test::TestApp& t) {
             t.server.refuseLogin("Initial Catalog=master", 0,
                                  "[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: [error:0A000086:SSL "
                                  "routines::certificate verify failed:self-signed certificate]",
                                  "08001");
         },
         2, "nastavte TRUSTSERVERCERTIFICATE=1 (spojení zůstane šifrované a přijme vlastní certifikát serveru), nebo "
            "ENCRYPT=0", false, false, "login"},
        {"no server configured", {"/AUTO"}, "[SQL]\nSERVER=\n", [](test::TestApp&) {}, 10,
         "V souboru vurazavur.ini chybí název SQL serveru (klíč SERVER v sekci SQL)", false, false, "configuration"},
        {"no database configured", {"/AUTO"}, "[SQL]\nRei_DATABAZE=\n", [](test::TestApp&) {}, 10,
         "chybí název databáze (klíč Rei_DATABAZE v sekci SQL)", false, false, "configuration"},
        {"no database configured, service", {"/SLUZBASTART", "Tajne-heslo1"}, "[SQL]\nRei_DATABAZE=\n",
         [](test::TestApp&) {}, 10, "chybí název databáze (klíč Rei_DATABAZE v sekci SQL)", false, false,
         "configuration"},
        {"no database configured, preview", {"/NAHLED"}, "[SQL]\nRei_DATABAZE=\n", [](test::TestApp&) {}, 10,
         "chybí název databáze (klíč Rei_DATABAZE v sekci SQL)", false, false, "configuration"},
        {"no name for the new database", {"/NOVADATABAZE"}, "", [](test::TestApp&) {}, 10,
         "Chybí název nové databáze: vurazavur /NOVADATABAZE název", false, false, "configuration"},
        {"no user for the silent login", {"/AUTO"}, "[AUTOSTART]\nUSER=\n", [](test::TestApp&) {}, 10,
         "chybí přihlašovací jméno (klíč USER v sekci AUTOSTART)", false, false, "configuration"},
        {"no user for the service's login", {"/SLUZBASTART", "Tajne-heslo1"}, "[SQL]\nUSER=\n", [](test::TestApp&) {},
         10, "chybí přihlašovací jméno (klíč USER v sekci SQL)", false, false, "configuration"},
        {"lock of another installer", {"/AUTO"}, "", [](test::TestApp& t) { lockHeld(t.server, false); }, 3,
         "Reinstalaci má spuštěn počítač PC-JINDE reinstaluje se FIRMA.", false, false, "lock"},
        {"lock of another installer, service", {"/SLUZBASTART", "Tajne-heslo1"}, "",
         [](test::TestApp& t) { lockHeld(t.server, false); }, 3, "Reinstalaci má spuštěn počítač PC-JINDE", false, false,
         "lock"},
        {"server too old", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.onQuery("SERVERPROPERTY ('productversion')", rows({"VERSION"}, {{"11.0.7001.0"}})); },
         3, "Tento typ SQL serveru již není podporován.", false, false, "lock"},
        {"backup failed", {"/AUTO"}, "[SQL]\nbackup=1\n",
         [](test::TestApp& t) { t.server.onQuery("IP99_BackupR", rows({"NAVRAT", "TextovaChyba"}, {{1, "Disk je plný"}})); },
         4, "Záloha databáze se nezdařila Disk je plný", false, false, "backup"},
        {"install backup missing", {"/AUTO"}, "[SQL]\nBEZRESTORE=0\n", [](test::TestApp&) {}, 5,
         "Reinstalační databáze nepřipravena: Reinstalační databáze nenalezena", false, false, "installDatabase"},
        {"service without its install database", {"/SLUZBASTART", "Tajne-heslo1"}, "",
         [](test::TestApp& t) {
             t.server.refuseLogin("Initial Catalog=ZDATA_INSTALC", 4060, "Cannot open database ZDATA_INSTALC");
         },
         5, "Chyba při připojení databáze ZDATA_INSTALC", false, false, "installDatabase"},
        {"error stops the run", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.refuseLogin("Initial Catalog=FIRMA", 4060, "Cannot open database FIRMA"); }, 6,
         "Reinstalace databáze FIRMA zastavena: ", false, false, "phase"},
        {"a statement of the login fails", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.failWith("SET ARITHABORT ON", 8134, "Divide by zero error encountered."); }, 6,
         "Při přihlášení a načtení seznamu databází selhal příkaz SQL, podrobnosti jsou v logu", false, false, "phase"},
        {"connection lost in the run", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.faultAt("from Rei_UpdatePred", test::FakeServer::Fault::cut); }, 6,
         "spojení se serverem bylo přerušeno: select * from Rei_UpdatePred", true, false, "phase"},
        {"connection lost in the listing", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.faultAt("from sys.databases order by name", test::FakeServer::Fault::cut); }, 6,
         "spojení se serverem bylo přerušeno: select name from sys.databases order by name", false, false, "phase"},
        {"a read of the listing fails", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.failWith("select object_ID(N'[FIRMA]..T20KFH')", 4060, "Cannot open database"); },
         6, "Při přihlášení a načtení seznamu databází selhal příkaz SQL, podrobnosti jsou v logu", false, false,
         "phase"},
        {"configured database missing", {"/AUTO"}, "[SQL]\nRei_DATABAZE=CHYBI\n", [](test::TestApp&) {}, 7,
         "Databáze CHYBI nebyla na serveru nalezena mezi databázemi ZEMO", false, true, "databaseMissing"},
        {"data at stake logged", {"/AUTO"}, "", [](test::TestApp& t) { test::scriptLossyDatabase(t.server); }, 0,
         "Zrušená tabulka Stara: řádků 12", true, true, ""},
        {"data at stake stops the database", {"/AUTO"}, "[SQL]\nZTRATADAT=Stop\n",
         [](test::TestApp& t) { test::scriptLossyDatabase(t.server); }, 9,
         "Databáze FIRMA by ztratila data, nereinstaluje se (ZTRATADAT=STOP)", false, true, "dataLoss"},
        {"preview without losses", {"/nahled"}, "", [](test::TestApp&) {}, 0, "Náhled změn zapsán do ", false, false, ""},
        {"preview with losses", {"/NAHLED"}, "", [](test::TestApp& t) { test::scriptLossyDatabase(t.server); }, 9,
         "Změněný sloupec T1.Nazev (varchar(100) na varchar(50)): hodnot, které se nevejdou, 3", false, false,
         "dataLoss"},
        {"preview with a failed read", {"/NAHLED"}, "",
         [](test::TestApp& t) {
             t.server.on([](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
                 if (b.database != "FIRMA" || b.sql.find("from rei_aktmoduly") == std::string::npos) return std::nullopt;
                 test::FakeServer::Response refused;
                 refused.failure = test::FakeServer::Response::Failure::Provider;
                 refused.nativeError = 208;
                 refused.message = "Invalid object name 'rei_aktmoduly'.";
                 return refused;
             });
         },
         6, "Náhled změn databáze FIRMA není úplný: selhal příkaz SQL, podrobnosti jsou v logu", false, false, "phase"},
        {"preview of a missing database", {"/NAHLED"}, "[SQL]\nRei_DATABAZE=CHYBI\n", [](test::TestApp&) {}, 7,
         "Databáze CHYBI nebyla na serveru nalezena mezi databázemi ZEMO", false, false, "databaseMissing"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        test::TestApp t(false);
        // Later lines of a section win nothing: the first key is read, so the row's keys come first.
        t.writeIni(row.ini + kBaseIni);
        t.dir.write("vurazavur-run.json", kStaleReport);
        t.ui->nobodyAnswers = true;
        row.world(t);
        test::scriptListedServer(t.server);

        testing::internal::CaptureStderr();
        t.app->startup.initialize(row.parameters, "DATECOMPILE:202412130900");
        const bool refused = t.app->startup.startRefused();
        // As the program does: a refused start never shows its window; a run closes it at its end.
        if (!refused) {
            t.app->startup.postUnattendedStart();
            t.ui->runPosted();
            EXPECT_TRUE(t.ui->closed);
        }
        const std::string standardError = testing::internal::GetCapturedStderr();
        const std::string reportBeforeClosing = t.dir.read("vurazavur-run.json");
        t.app->startup.foldLog();

        EXPECT_EQ(refused, row.status == ExitStartRefused);
        if (refused) {
            EXPECT_EQ(t.server.openedConnections(), 0);
            EXPECT_NE(standardError.find(row.reason), std::string::npos) << standardError;
        }
        EXPECT_EQ(programExitStatus(t.app->state), row.status);
        const std::string log = t.dir.readLog("vurazavur.log");
        EXPECT_NE(log.find(row.reason), std::string::npos) << row.reason << "\n" << log;
        EXPECT_EQ(log.find("  Začátek instalace databáze FIRMA") != std::string::npos, row.reinstalled);
        EXPECT_EQ(log.find("Konec instalace") != std::string::npos, row.ended);
        EXPECT_EQ(log.find("Tajne-heslo1"), std::string::npos);
        // Nobody answered: every box was logged and closed itself.
        for (const auto& message : t.ui->messages) EXPECT_NE(log.find(message.text), std::string::npos) << message.text;
        for (const int seconds : t.ui->boxTimeouts) EXPECT_EQ(seconds, 5);
        const std::string closed = "Zprávu nikdo nepotvrdil, po 5 s se zavřela sama";
        long closedBoxes = 0;
        for (std::size_t at = log.find(closed); at != std::string::npos; at = log.find(closed, at + 1)) ++closedBoxes;
        EXPECT_EQ(closedBoxes, static_cast<long>(t.ui->messages.size()));

        // The report is this run's, whether the run reached its end or not, and tells why.
        EXPECT_EQ(reportBeforeClosing.find("z minulého běhu"), std::string::npos);
        const JsonDocument report = JsonDocument::parse(t.dir.read("vurazavur-run.json"));
        EXPECT_EQ(report["schemaVersion"], RunReport::kSchemaVersion);
        EXPECT_EQ(report["exitStatus"], row.status);
        EXPECT_EQ(report["cause"], row.cause);
        EXPECT_EQ(report["reason"].get<std::string>().empty(), row.status == 0) << report.dump();
        if (row.status == 2) {
            EXPECT_NE(report["reason"].get<std::string>().find(row.reason), std::string::npos);
        }
    }
}

// A log that cannot be written ends an unattended start at once: the reason goes to standard
// error (no debug window waits for somebody to read it), nothing connects, and the report,
// still beside the program, names the cause.
TEST(UnattendedOutcomes, AnUnwritableLogEndsTheUnattendedStartWithItsReasonOnStandardError) {
    test::TestApp t(false);
    t.writeIni(kBaseIni);
    std::filesystem::create_directory(t.dir / "vurazavurA.log");   // no file can be opened there
    testing::internal::CaptureStderr();
    t.app->startup.initialize({"/AUTO"}, "DATECOMPILE:202412130900");
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(t.app->startup.startRefused());
    t.app->startup.foldLog();
    EXPECT_EQ(programExitStatus(t.app->state), ExitStartRefused);
    // One line, however many lines of the log were lost.
    EXPECT_EQ(standardError.rfind("Nelze zapisovat do souboru", 0), 0u) << standardError;
    EXPECT_EQ(std::count(standardError.begin(), standardError.end(), '\n'), 1) << standardError;
    EXPECT_TRUE(t.ui->debugLines.empty());
    EXPECT_EQ(t.server.openedConnections(), 0);
    const JsonDocument report = JsonDocument::parse(t.dir.read("vurazavur-run.json"));
    EXPECT_EQ(report["cause"], "configuration");

    // With someone at the screen a box names the folder and what to do, the debug window shows
    // the lost lines, and the start goes on.
    test::TestApp seen(false);
    std::filesystem::create_directory(seen.dir / "vurazavurA.log");
    seen.app->startup.initialize({}, "DATECOMPILE:202412130900");
    EXPECT_FALSE(seen.app->startup.startRefused());
    EXPECT_FALSE(seen.ui->debugLines.empty());
    ASSERT_EQ(seen.ui->messages.size(), 1u);
    const std::string told = seen.ui->messages[0].text;
    EXPECT_EQ(told.rfind("Do složky " + utf8Of(seen.dir.path()) + " nelze zapisovat", 0), 0u) << told;
    EXPECT_NE(told.find("Zkopírujte složku programu tam, kam smíte zapisovat"), std::string::npos) << told;
}

// A box of an unattended run: its caption and text reach the log before it shows; it closes
// itself after AUTOZPRAVA seconds; an unanswered question counts as No. AUTOZPRAVA=0, or a
// screen nobody can see, answers it at once without showing it.
TEST(UnattendedOutcomes, BoxesAreLoggedAndCloseThemselvesAfterAutozprava) {
    test::TestApp t(false);
    t.writeIni("[SQL]\nAUTOZPRAVA=0\n");
    t.ui->nobodyAnswers = true;
    t.app->state.mode = CurrentRunMode(RunMode::sluzbaStart);
    t.app->window.showMessage("Titulek", "Záloha databáze se nezdařila");
    EXPECT_TRUE(t.logHas("Zpráva \"Titulek\": Záloha databáze se nezdařila"));
    EXPECT_TRUE(t.logHas("AUTOZPRAVA=0: zpráva se zavřela hned"));
    EXPECT_FALSE(t.app->window.askYesNo("Upozornění", "Smazat?"));
    EXPECT_TRUE(t.logHas("AUTOZPRAVA=0: dotaz se zavřel hned s odpovědí Ne"));
    EXPECT_TRUE(t.ui->boxTimeouts.empty());   // never shown, never waited for

    t.writeIni("[SQL]\nAUTOZPRAVA=xyz\n");
    EXPECT_FALSE(t.app->window.askYesNo("Upozornění", "Přejete si pokračovat?"));
    EXPECT_TRUE(t.logHas("Dotaz \"Upozornění\": Přejete si pokračovat?"));
    EXPECT_TRUE(t.logHas("Na dotaz nikdo neodpověděl, po 600 s se zavřel sám s odpovědí Ne"));
    EXPECT_EQ(t.ui->boxTimeouts, (std::vector<int>{600}));

    // Nobody can see the screen (offscreen, a window station that is not visible): whatever
    // AUTOZPRAVA says, the box is logged and answered as its time-out would answer it.
    t.ui->seen = false;
    t.app->window.showMessage("Titulek", "Server neodpověděl");
    EXPECT_FALSE(t.app->window.askYesNo("Upozornění", "Pokračovat bez zálohy?"));
    EXPECT_TRUE(t.logHas("Zpráva \"Titulek\": Server neodpověděl"));
    EXPECT_TRUE(t.logHas("Obrazovku nikdo nevidí: zpráva se zavřela hned"));
    EXPECT_TRUE(t.logHas("Obrazovku nikdo nevidí: dotaz se zavřel hned s odpovědí Ne"));
    EXPECT_EQ(t.ui->boxTimeouts.size(), 1u);

    // Interactively the boxes wait for the operator; the log holds them as well.
    t.ui->seen = true;
    t.app->state.mode = CurrentRunMode();
    t.app->window.showMessage("Titulek", "Jen na obrazovku");
    EXPECT_TRUE(t.logHas("Zpráva \"Titulek\": Jen na obrazovku"));
    EXPECT_EQ(t.ui->boxTimeouts.size(), 1u);
}

}  // namespace
}  // namespace vz
