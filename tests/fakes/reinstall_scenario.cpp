#include "fakes/reinstall_scenario.h"

namespace vz::test {

namespace {

db::ResultSet versionedScripts(const std::vector<std::vector<db::Value>>& data) {
    return rows({"VERZE", "PORADI", "SQLDATABAZEVERZE", "SQLText", "ZMENAVERZE"}, data);
}

}  // namespace

// A small install catalogue and a customer database "FIRMA" at script versions 10 (before),
// 20 (after), 30 (end) and template version 2.
void scriptInstallAndCustomer(FakeServer& server) {
    // ---- customer database
    server.onQuery("select compatibility_level,* from sys.databases  where name=N'FIRMA'",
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
    // The template table's columns as sys.columns describes them: an identity column and a plain one.
    server.onQuery("where c.object_id = OBJECT_ID(N'C0001')",
                   rows({"name", "is_identity", "is_computed", "is_rowguidcol", "system_type_id", "seed_value",
                         "increment_value", "is_persisted"},
                        {{"ID", true, false, false, 56, "1", "1", false}, {"KOD", false, false, false, 231, db::Value(), db::Value(), false}}));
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

void scriptUnattendedRun(FakeServer& server) {
    scriptInstallAndCustomer(server);
    scriptListedServer(server);
}

void scriptListedServer(FakeServer& server) {
    server.onQuery("select name from sys.databases order by name", rows({"name"}, {{"master"}, {"ZDATA_INSTALC"}, {"FIRMA"}}));
    for (const char* marker : {"[FIRMA]..C0000", "[FIRMA]..T20KFH", "[ZDATA_INSTALC]..REI_INSTALSCRIPT"})
        server.onQuery(std::string("select object_ID(N'") + marker + "')", rows({"id"}, {{7}}));
    server.onQuery("..sp_helpfile", rows({"name", "filename"}, {{"ZDATA", "C:\\DATA\\ZDATA_INSTALC.mdf"},
                                                                 {"ZDATA_log", "C:\\DATA\\ZDATA_INSTALC.ldf"}}));
    server.onQuery("select @@SPID", rows({"spid"}, {{55}}));
    server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{"PC01"}}));
    server.onQuery("SERVERPROPERTY ('productversion')", rows({"VERSION"}, {{"15.0.2000.5"}}));
    server.onQuery("from rei_aktmoduly", rows({"DATUMCOMPILACE"}, {{"2024050100"}}));
}

}  // namespace vz::test
