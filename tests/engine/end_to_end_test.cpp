#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "app/startup.h"
#include "fakes/test_app.h"
#include "support/unit_vars.h"

namespace vz {
namespace {

using test::rows;

db::ResultSet versionedScripts(const std::vector<std::vector<db::Value>>& data) {
    return rows({"VERZE", "PORADI", "SQLDATABAZEVERZE", "SQLText", "ZMENAVERZE"}, data);
}

// A small install catalogue and a customer database "FIRMA" at script versions 10 (before),
// 20 (after), 30 (end) and template version 2.
void scriptInstallAndCustomer(test::FakeServer& server) {
    // ---- customer database
    server.onQuery("select compatibility_level,* from sys.databases  where name='FIRMA'",
                   rows({"compatibility_level"}, {{140}}));
    server.onQuery("select max(verze) from T09Verze where poradi =1", rows({"v"}, {{10}}));
    server.onQuery("select max(verze) from T09Verze where poradi =2", rows({"v"}, {{20}}));
    server.onQuery("select max(verze) from T09Verze where poradi =3", rows({"v"}, {{30}}));
    server.onQuery("select max(verze) from T09Verze where poradi =4", rows({"v"}, {{2}}));
    server.onQuery("select verze FROM T09Verze where PORADI = 1", rows({"verze"}, {{11}}));
    server.onQuery("select verze FROM T09Verze where PORADI = 2", rows({"verze"}, {{21}}));
    server.onQuery("select verze FROM T09Verze where PORADI = 3", rows({"verze"}, {{31}}));
    server.onQuery("select * from ##Object order by trideni,ID",
                   rows({"Name", "text", "textCreate", "textAlter", "trideni", "ID", "TYPOBJEKTU"},
                        {{"v_Stare", "", "", "", 1, 3, "V "}, {"ip_Stara", "", "", "", 2, 5, "P "}}));
    server.onQuery("select * from ##coment",
                   rows({"ObjectName", "Text", "ID", "colid"}, {{"v_Stare", "create view v_Stare as select 1 x", 3, 1}}));
    server.onQuery("select * from C0001",
                   db::ResultSet({{"ID", db::ColumnType::Integer, true}, {"KOD", db::ColumnType::Text, false}}, {}));
    server.onQuery("select * from C09182", rows({"SQL"}, {{"exec ip_ZakaznikovaAkce\r\nGO\r\n"}}));

    // ---- install catalogue
    server.onQuery("from Rei_UpdatePred where Verze>10", versionedScripts({{11, 1, 0, "pred 11\r\nGO\r\n", true}}));
    server.onQuery("from Rei_UpdatePo where Verze>20", versionedScripts({{21, 1, 0, "po 21\r\nGO\r\n", true}}));
    server.onQuery("from Rei_UpdateKonec where Verze>30", versionedScripts({{31, 1, 0, "konec 31\r\nGO\r\n", true}}));
    server.onQuery("from REI_UPDATETABLE",
                   rows({"TABLENAME", "PORADI", "AKCE", "PODMINKA", "SKRIPT", "VERZE"}, {{"C0001", 1, "A", "", "", 3}}));
    server.onQuery("from REI_INSTALSCRIPT",
                   rows({"REI_INSTALSCRIPT_ID", "IPROCEDURE", "ITRIGER", "ICONSTRAINTS", "IVIEW", "ISYNONYMS"},
                        {{1, "create procedure ip_Nova as select 1\r\nGO\r\n", "create trigger tr_C0001 on C0001\r\nGO\r\n",
                          "", "create view v_Nove as select 1 x\r\nGO\r\n", "create synonym s_C for C0001\r\nGO\r\n"}}));
    server.onQuery("from REI_ZAKOBJEKTY", rows({"x"}, {{" DENY ALL ON C0001 TO public "}}));
}

int logIndex(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

// One database from the removal of its objects to the rights taken from public: the phases of
// the engine in order, every versioned script once, the bar at 100 and no error.
TEST(EndToEnd, OneDatabaseFromTheObjectsToThePublicRights) {
    test::TestApp t;
    JenDoLogu = true;
    t.app->state.FNazevDatabaze = "FIRMA";
    t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC";
    scriptInstallAndCustomer(t.server);

    t.app->objects.TvorbaVsechObjektu();
    t.app->templateTables.VzoroveTabulky(false);
    t.app->objects.Nasazenivseho();

    const auto lines = t.logLines();
    const std::vector<std::string> phases = {
        "Z-Rušení procedure,triger,view,function", "K-Rušení procedure,triger,view,function", "Z-Script pred",
        "K-Script pred", "Z-Script po", "K-Script po", "Z-Instalace synonyms", "k-Instalace synonyms",
        "Z-Instalace view", "K-Instalace view", "Z-Instalace procedur", "K-Instalace procedur", "Z-Akce_C09182",
        "K-Akce_C09182", "Z-Instalace triger", "K-Instalace triger", "Z-Zapnutí a instalace constrainst",
        "K-Zapnutí a instalace constrainst"};
    for (std::size_t i = 0; i < phases.size(); ++i) {
        ASSERT_GE(logIndex(lines, phases[i]), 0) << phases[i];
        if (i > 0) EXPECT_LT(logIndex(lines, phases[i - 1]), logIndex(lines, phases[i])) << phases[i];
    }
    for (const char* script : {"pred 11\r\n", "po 21\r\n", "konec 31\r\n", "create procedure ip_Nova as select 1\r\n",
                               "exec ip_ZakaznikovaAkce\r\n", " DENY ALL ON C0001 TO public "})
        EXPECT_EQ(t.server.countContaining(script), 1) << script;
    const auto sent = t.server.sql();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "if Object_ID('v_Stare')> 0  drop VIEW [v_Stare]"), 1);
    EXPECT_EQ(t.server.countContaining("insert into C0001 ( [KOD]) \r\n select [KOD] from [ZDATA_INSTALC]..R_C0001"), 1);
    EXPECT_EQ(t.server.countContaining("delete from t09verze where poradi =4"), 1);
    EXPECT_EQ(t.ui->value("Prg"), 100);
    EXPECT_FALSE(t.app->state.FBylaChyba) << t.app->state.FBylaChybaText;
}

// The unattended reinstallation as a scheduler starts it: "/AUTO", the window activated, the
// posted start logging in, listing, taking the lock, preparing the install database and running
// the configured database through every phase until the window closes itself.
TEST(EndToEnd, UnattendedReinstallationFromStartToTheClosedWindow) {
    // Start-up enters the program folder, which goes with the test: later tests need a real one.
    struct KeepCurrentFolder {
        std::filesystem::path folder = std::filesystem::current_path();
        ~KeepCurrentFolder() { std::filesystem::current_path(folder); }
    } keep;
    test::TestApp t(false);
    t.writeIni("[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\nbackup=0\nBEZRESTORE=1\n"
               "[AUTOSTART]\nUSER=sa\nPASSWORD=Tajne-heslo1\n");
    scriptInstallAndCustomer(t.server);
    t.server.onQuery("exec sp_helpdb", rows({"name"}, {{"master"}, {"ZDATA_INSTALC"}, {"FIRMA"}}));
    for (const char* marker : {"[FIRMA]..C0000", "[FIRMA]..T20KFH", "[ZDATA_INSTALC]..REI_INSTALSCRIPT"})
        t.server.onQuery(std::string("select object_ID('") + marker + "')", rows({"id"}, {{7}}));
    t.server.onQuery("..sp_helpfile", rows({"name", "filename"}, {{"ZDATA", "C:\\DATA\\ZDATA_INSTALC.mdf"},
                                                                   {"ZDATA_log", "C:\\DATA\\ZDATA_INSTALC.ldf"}}));
    t.server.onQuery("select @@SPID", rows({"spid"}, {{55}}));
    t.server.onQuery("SERVERPROPERTY ('productversion')", rows({"VERSION"}, {{"15.0.2000.5"}}));
    t.server.onQuery("from rei_aktmoduly", rows({"DATUMCOMPILACE"}, {{"2024050100"}}));

    t.app->startup.FormCreate({"/AUTO"}, "DATECOMPILE:202412130900");
    t.app->startup.FormActivate();
    ASSERT_EQ(t.ui->runPosted(), 1);

    const auto lines = t.logLines();
    const std::vector<std::string> phases = {
        "Z-Rušení procedure,triger,view,function", "K-Rušení procedure,triger,view,function",
        "Z-Vypnutí constrainst", "K-Vypnutí constrainst", "Z-Script po", "K-Script po", "Z-Instalace view",
        "K-Instalace view", "Z-Instalace procedur", "K-Instalace procedur", "Z-Zapnutí a instalace constrainst",
        "K-Zapnutí a instalace constrainst", "Konec instalace"};
    for (std::size_t i = 0; i < phases.size(); ++i) {
        ASSERT_GE(logIndex(lines, phases[i]), 0) << phases[i] << "\n" << t.logText();
        if (i > 0) EXPECT_LT(logIndex(lines, phases[i - 1]), logIndex(lines, phases[i])) << phases[i];
    }
    EXPECT_TRUE(t.logHas("  Začátek instalace databáze FIRMA"));
    EXPECT_EQ(t.ui->value("Prg"), 100);
    EXPECT_TRUE(t.ui->closed);
    EXPECT_FALSE(t.app->state.FBylaChyba) << t.app->state.FBylaChybaText;
    EXPECT_FALSE(t.logHas("Tajne-heslo1"));
    EXPECT_EQ(programExitStatus(t.app->state), 0);
}

}  // namespace
}  // namespace vz
