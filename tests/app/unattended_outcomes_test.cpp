#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engine/preview_world.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"
#include "support/unit_vars.h"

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
};

// What a scheduler sees of an unattended run: the window closes by itself every time, the exit
// status names the failure (0 only when nothing failed), and the log tells the reason.
TEST(UnattendedOutcomes, EveryRunEndsWithItsStatusAndItsReasonInTheLog) {
    const std::vector<Row> table = {
        {"auto reinstalls", {"/AUTO"}, "", [](test::TestApp&) {}, 0, "Konec instalace", true, true},
        {"service reinstalls with the install database as it is", {"/SLUZBASTART", "Tajne-heslo1"}, "",
         [](test::TestApp&) {}, 0, "  Začátek instalace databáze FIRMA", true, true},
        {"service passes its own lock", {"/SLUZBASTART", "Tajne-heslo1"}, "",
         [](test::TestApp& t) { lockHeld(t.server, true); }, 0, "Konec instalace", true, true},
        {"newer installed version skipped", {"/AUTO"}, "",
         [](test::TestApp& t) {
             t.server.on([](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
                 if (b.database != "FIRMA" || b.sql.find("from rei_aktmoduly") == std::string::npos) return std::nullopt;
                 return test::FakeServer::Response{rows({"DATUMCOMPILACE"}, {{"2025010100"}})};
             });
         },
         0, "Databáze FIRMA přeskočena: Stávající verze je novějsí než instalovaná", false, true},
        {"login refused", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.refuseLogin("Initial Catalog=master", 18456, "Login failed for user 'sa'"); }, 2,
         "Login failed for user 'sa'/18456", false, false},
        {"no server configured", {"/AUTO"}, "[SQL]\nSERVER=\n", [](test::TestApp&) {}, 2,
         "V souboru vurazavur.ini chybí název SQL serveru (klíč SERVER v sekci SQL)", false, false},
        {"lock of another installer", {"/AUTO"}, "", [](test::TestApp& t) { lockHeld(t.server, false); }, 3,
         "Reinstalaci má spuštěn počítač PC-JINDE reinstaluje se FIRMA.", false, false},
        {"lock of another installer, service", {"/SLUZBASTART", "Tajne-heslo1"}, "",
         [](test::TestApp& t) { lockHeld(t.server, false); }, 3, "Reinstalaci má spuštěn počítač PC-JINDE", false, false},
        {"server too old", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.onQuery("SERVERPROPERTY ('productversion')", rows({"VERSION"}, {{"11.0.7001.0"}})); },
         3, "Tento typ SQL serveru již není podporován.", false, false},
        {"backup failed", {"/AUTO"}, "[SQL]\nbackup=1\n",
         [](test::TestApp& t) { t.server.onQuery("IP99_BackupR", rows({"NAVRAT", "TextovaChyba"}, {{1, "Disk je plný"}})); },
         4, "Záloha databáze se nezdařila Disk je plný", false, false},
        {"install backup missing", {"/AUTO"}, "[SQL]\nBEZRESTORE=0\n", [](test::TestApp&) {}, 5,
         "Reinstalační databáze nepřipravena: Reinstalační databáze nenalezena", false, false},
        {"service without its install database", {"/SLUZBASTART", "Tajne-heslo1"}, "",
         [](test::TestApp& t) {
             t.server.refuseLogin("Initial Catalog=ZDATA_INSTALC", 4060, "Cannot open database ZDATA_INSTALC");
         },
         5, "Chyba při připojení databáze ZDATA_INSTALC", false, false},
        {"error stops the run", {"/AUTO"}, "",
         [](test::TestApp& t) { t.server.refuseLogin("Initial Catalog=FIRMA", 4060, "Cannot open database FIRMA"); }, 6,
         "Reinstalace databáze FIRMA zastavena: ", false, false},
        {"configured database missing", {"/AUTO"}, "[SQL]\nRei_DATABAZE=CHYBI\n", [](test::TestApp&) {}, 7,
         "Databáze CHYBI nebyla na serveru nalezena mezi databázemi ZEMO", false, true},
        {"data at stake logged", {"/AUTO"}, "", [](test::TestApp& t) { test::scriptLossyDatabase(t.server); }, 0,
         "Zrušená tabulka Stara: řádků 12", true, true},
        {"data at stake stops the database", {"/AUTO"}, "[SQL]\nZTRATADAT=Stop\n",
         [](test::TestApp& t) { test::scriptLossyDatabase(t.server); }, 9,
         "Databáze FIRMA by ztratila data, nereinstaluje se (ZTRATADAT=STOP)", false, true},
        {"preview without losses", {"/nahled"}, "", [](test::TestApp&) {}, 0, "Náhled změn zapsán do ", false, false},
        {"preview with losses", {"/NAHLED"}, "", [](test::TestApp& t) { test::scriptLossyDatabase(t.server); }, 9,
         "Změněný sloupec T1.Nazev (varchar(100) na varchar(50)): hodnot, které se nevejdou, 3", false, false},
        {"preview of a missing database", {"/NAHLED"}, "[SQL]\nRei_DATABAZE=CHYBI\n", [](test::TestApp&) {}, 7,
         "Databáze CHYBI nebyla na serveru nalezena mezi databázemi ZEMO", false, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        test::TestApp t(false);
        // Later lines of a section win nothing: the first key is read, so the row's keys come first.
        t.writeIni(row.ini + kBaseIni);
        t.ui->nobodyAnswers = true;
        row.world(t);
        test::scriptListedServer(t.server);

        t.app->startup.initialize(row.parameters, "DATECOMPILE:202412130900");
        t.app->startup.postUnattendedStart();
        t.ui->runPosted();

        EXPECT_TRUE(t.ui->closed);
        EXPECT_EQ(programExitStatus(t.app->state), row.status);
        const auto lines = t.logLines();
        const bool reasonLogged = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(row.reason) != std::string::npos;
        });
        EXPECT_TRUE(reasonLogged) << row.reason << "\n" << t.logText();
        EXPECT_EQ(t.logHas("  Začátek instalace databáze FIRMA"), row.reinstalled);
        EXPECT_EQ(t.logHas("Konec instalace"), row.ended);
        EXPECT_FALSE(t.logHas("Tajne-heslo1"));
        // Nobody answered: every box was logged and closed itself. A box of the start's first
        // checks (on Windows: no driver to connect with) comes before this start's log begins
        // and so reaches the cumulative log.
        const std::string earlier = t.dir.readLog("vurazavur.log");
        const std::string both = earlier + t.logText();
        for (const auto& message : t.ui->messages)
            EXPECT_NE(both.find(message.text), std::string::npos) << message.text;
        for (const int seconds : t.ui->boxTimeouts) EXPECT_EQ(seconds, 5);
        const std::string closed = "Zprávu nikdo nepotvrdil, po 5 s se zavřela sama";
        long closedBoxes = std::count(lines.begin(), lines.end(), closed);
        for (std::size_t at = earlier.find(closed); at != std::string::npos; at = earlier.find(closed, at + 1))
            ++closedBoxes;
        EXPECT_EQ(closedBoxes, static_cast<long>(t.ui->messages.size()));
    }
}

// A box of an unattended run: its caption and text reach the log before it shows; it closes
// itself after AUTOZPRAVA seconds (0: it waits); an unanswered question counts as No.
TEST(UnattendedOutcomes, BoxesAreLoggedAndCloseThemselvesAfterAutozprava) {
    test::TestApp t(false);
    t.writeIni("[SQL]\nAUTOZPRAVA=0\n");
    t.ui->nobodyAnswers = true;
    t.app->state.mode = CurrentRunMode(RunMode::sluzbaStart);
    t.app->window.showMessage("Titulek", "Záloha databáze se nezdařila");
    EXPECT_TRUE(t.logHas("Zpráva \"Titulek\": Záloha databáze se nezdařila"));
    EXPECT_FALSE(t.logHas("zavřela sama"));  // 0: it waited for an answer

    t.writeIni("[SQL]\nAUTOZPRAVA=xyz\n");
    EXPECT_FALSE(t.app->window.askYesNo("Upozornění", "Přejete si pokračovat?"));
    EXPECT_TRUE(t.logHas("Dotaz \"Upozornění\": Přejete si pokračovat?"));
    EXPECT_TRUE(t.logHas("Na dotaz nikdo neodpověděl, po 600 s se zavřel sám s odpovědí Ne"));
    EXPECT_EQ(t.ui->boxTimeouts, (std::vector<int>{0, 600}));

    // Interactively the boxes wait for the operator and the log stays as it was.
    t.app->state.mode = CurrentRunMode();
    t.app->window.showMessage("Titulek", "Jen na obrazovku");
    EXPECT_FALSE(t.logHas("Jen na obrazovku"));
    EXPECT_EQ(t.ui->boxTimeouts.size(), 2u);
}

}  // namespace
}  // namespace vz
