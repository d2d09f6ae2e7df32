#pragma once
#include <memory>
#include <string>

#include "engine/catalogue_rows.h"
#include "fakes/fake_server.h"

namespace vz::test {

// A customer database FIRMA whose reinstallation loses data, as the server would answer before
// and during the run: table Stara (12 rows) is dropped; T1 loses column Old (7 values), narrows
// Nazev from varchar(100) to varchar(50) (3 values too long) and gains column Nova; table Nova is
// added; T2's Nazev becomes NOT NULL (4 nulls take the default); the procedure ip_Zakaznik is
// dropped and created by no script. The answers follow what the run has already done (a dropped
// table's columns are no longer current, a created table's columns exist).
inline void scriptLossyDatabase(FakeServer& server) {
    using Batch = FakeServer::Batch;
    using Response = FakeServer::Response;
    auto droppedStara = std::make_shared<bool>(false);
    auto createdNova = std::make_shared<bool>(false);
    server.on([droppedStara](const Batch& b) -> std::optional<Response> {
        if (b.sql == "drop table [Stara]") *droppedStara = true;
        return std::nullopt;
    });
    server.on([createdNova](const Batch& b) -> std::optional<Response> {
        if (b.sql.rfind("CREATE TABLE [Nova]", 0) == 0) *createdNova = true;
        return std::nullopt;
    });
    server.onQuery("select * from REI_SLOUPCE order by TABLE_ID,COL_ID",
                   catalogueRows({notNull(column("T1", "Nazev", "varchar", 50), "('')"), column("T1", "Nova", "int"),
                                  notNull(column("T2", "Nazev", "varchar", 20), "('')"), column("Nova", "A", "int")}));
    server.onQuery("from [FIRMA]..sysobjects as S  where", rows({"name", "id"}, {{"Stara", 5}}));
    server.onQuery("select name,id from REI_TABULKY", rows({"name", "id"}, {{"Nova", 9}}));
    server.on([droppedStara](const Batch& b) -> std::optional<Response> {
        if (b.sql.find("select TableName,Table_ID,Col_name,Col_ID from [FIRMA]..##SloupceA") == std::string::npos)
            return std::nullopt;
        std::vector<std::vector<db::Value>> data{{"T1", 1, "Old", 4}};
        if (!*droppedStara) data.push_back({"Stara", 5, "X", 1});
        Response r;
        r.rows = rows({"TableName", "Table_ID", "Col_name", "Col_ID"}, data);
        return r;
    });
    server.onQuery("select S.TableName,S.COL_NAME",
                   rows({"TableName", "COL_NAME", "COL_TYPENAME_OLD", "COL_TYPENAME", "COL_LEN_Old", "COL_PREC_Old",
                         "COL_SCALE_Old", "COL_TYPENAME", "COL_LEN", "COL_PREC", "COL_SCALE"},
                        {{"T1", "Nazev", "varchar", "varchar", 50, 50, 0, "varchar", 100, 100, 0}}));
    server.on([createdNova](const Batch& b) -> std::optional<Response> {
        if (b.sql.find("select TableName,Table_ID,Col_name,Col_ID from REI_Sloupce") == std::string::npos)
            return std::nullopt;
        std::vector<std::vector<db::Value>> data{{"T1", 1, "Nova", 2}};
        if (!*createdNova) data.push_back({"Nova", 9, "A", 1});
        Response r;
        r.rows = rows({"TableName", "Table_ID", "Col_name", "Col_ID"}, data);
        return r;
    });
    server.onQuery("select R.TableName,R.Col_name from REI_Sloupce", rows({"TableName", "Col_name"}, {{"T2", "Nazev"}}));
    server.onQuery("select TableName from REI_Sloupce", rows({"TableName"}, {{"T2"}}));

    // Counts, one statement per table, values in the order of the statement's expressions.
    server.onQuery("as n0 from [Stara]", rows({"n0"}, {{12}}));
    server.onQuery("as n2 from [T1]", rows({"n0", "n1", "n2"}, {{7, 0, 3}}));
    server.onQuery("as n0 from [T2]", rows({"n0"}, {{4}}));

    server.onQuery("select Name,convert(nchar(2), o.xtype) as TYPOBJEKTU from sysobjects",
                   rows({"Name", "TYPOBJEKTU"}, {{"v_Stare", "V "}, {"ip_Stara", "P "}, {"ip_Zakaznik", "P "}}));
    server.onQuery("select * from ##Object order by trideni,ID",
                   rows({"Name", "text", "textCreate", "textAlter", "trideni", "ID", "TYPOBJEKTU"},
                        {{"v_Stare", "", "", "", 1, 3, "V "}, {"ip_Stara", "", "", "", 2, 5, "P "},
                         {"ip_Zakaznik", "", "", "", 2, 6, "P "}}));
    server.onQuery("from REI_INSTALSCRIPT",
                   rows({"REI_INSTALSCRIPT_ID", "IPROCEDURE", "ITRIGER", "ICONSTRAINTS", "IVIEW", "ISYNONYMS"},
                        {{1, "create procedure dbo.ip_Stara as select 1\r\nGO\r\n", "", "",
                          "CREATE VIEW [dbo].[v_Stare] as select 1 x\r\nGO\r\n", ""}}));
    server.onQuery("select * from C09182", rows({"SQL"}, {{"-- create procedure ip_Zakaznik\r\nexec ip_Jina\r\n"}}));
}

}  // namespace vz::test
