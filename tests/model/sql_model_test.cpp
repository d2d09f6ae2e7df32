#include <gtest/gtest.h>

#include <functional>

#include "fakes/sql_model.h"

namespace vz {
namespace {

using test::SqlModel;

// A customer database FIRMA with rows: T (identity, text, decimal, int with a default, a
// computed column, a rowversion), an index, user statistics, a check and a schema-bound view.
const char* const kFirma =
    "CREATE TABLE T (ID int IDENTITY (1,1) NOT NULL, Kod varchar(10) NULL, Cena decimal(9,3) NULL, "
    "Pocet int NULL, Dvakrat AS ([Pocet]*(2)), Verze rowversion)\r\n"
    "INSERT INTO T (Kod, Cena, Pocet) VALUES ('abcdef', 123456.789, 1), ('x', 1.235, -2)\r\n"
    "CREATE TABLE Prazdna (A int NULL)\r\n"
    "CREATE TABLE Ceny (Kod varchar(10) NULL, Castka decimal(9,3) NULL, Mnozstvi int NULL)\r\n"
    "INSERT INTO Ceny VALUES ('abc', 1.5, 3)\r\n"
    "CREATE INDEX IX_Ceny_Kod ON Ceny (Kod)\r\n"
    "CREATE STATISTICS ST_Ceny_Mnozstvi ON Ceny (Mnozstvi)\r\n"
    "ALTER TABLE Ceny ADD CONSTRAINT DF_Ceny_Castka DEFAULT 0 FOR Castka\r\n"
    "ALTER TABLE T WITH NOCHECK ADD CONSTRAINT CK_T_Pocet CHECK ([Pocet]>(0))";

struct ModelCase {
    const char* what;                 // the documented rule
    int version;                      // the server's major version
    const char* setUp;                // run before, on FIRMA, after kFirma
    const char* statement;            // sent on a connection to FIRMA
    std::vector<long> errors;         // the numbers of the error records; empty: it succeeds
    std::function<void(SqlModel&)> effect = nullptr;
};

const test::model::ModelTable& tableOf(SqlModel& m, const char* name) {
    const auto* t = m.table("FIRMA", name);
    if (!t) throw std::runtime_error(std::string("no table ") + name);
    return *t;
}

std::string valueOf(SqlModel& m, const char* table, const char* column, std::size_t row) {
    const auto& t = tableOf(m, table);
    return t.rows.at(row).at(static_cast<std::size_t>(t.columnIndex(column))).asString();
}

std::vector<ModelCase> modelCases() {
    return {
        // ALTER TABLE, ALTER COLUMN: not while an index, statistics, default, computed column or
        // schema-bound view uses the column (5074 for each, then 4922).
        {"an index on the column", 15, "", "ALTER TABLE Ceny ALTER COLUMN Kod int NULL", {5074, 4922}},
        {"an index on a varchar that only grows", 15, "", "ALTER TABLE Ceny ALTER COLUMN Kod varchar(20) NULL", {},
         [](SqlModel& m) { EXPECT_EQ(tableOf(m, "Ceny").column("Kod")->type.length, 20); }},
        {"user statistics on the column", 15, "", "ALTER TABLE Ceny ALTER COLUMN Mnozstvi bigint NULL", {5074, 4922}},
        {"a default when the type changes", 15, "", "ALTER TABLE Ceny ALTER COLUMN Castka int NULL", {5074, 4922}},
        {"a default when only precision and scale change", 15, "", "ALTER TABLE Ceny ALTER COLUMN Castka decimal(12,4) NULL", {}},
        {"a computed column that uses it", 15, "", "ALTER TABLE T ALTER COLUMN Pocet bigint NULL", {5074, 5074, 4922}},
        {"a schema-bound view", 15, "CREATE VIEW v_Ceny WITH SCHEMABINDING AS SELECT Mnozstvi FROM dbo.Ceny",
         "ALTER TABLE Ceny ALTER COLUMN Mnozstvi bigint NULL", {5074, 5074, 4922}},
        {"DROP COLUMN of an indexed column", 15, "", "ALTER TABLE Ceny DROP COLUMN Kod", {5074, 4922}},
        {"a shorter varchar once its index is dropped", 15, "",
         "drop index [Ceny].[IX_Ceny_Kod] ALTER TABLE Ceny ALTER COLUMN Kod varchar(5) NULL", {},
         [](SqlModel& m) { EXPECT_TRUE(tableOf(m, "Ceny").indexes.empty()); }},
        {"sp_rename of a column carries its index and statistics", 15, "", "exec sp_rename 'Ceny.Mnozstvi', 'Pocet', 'COLUMN'", {},
         [](SqlModel& m) {
             EXPECT_NE(tableOf(m, "Ceny").column("Pocet"), nullptr);
             EXPECT_EQ(tableOf(m, "Ceny").statistics.front().columns.front(), "Pocet");
         }},
        // ALTER TABLE ADD: a NOT NULL column needs a default or an empty table (4901).
        {"NOT NULL without a default on rows", 15, "", "ALTER TABLE T ADD Nova int NOT NULL", {4901}},
        {"NOT NULL without a default on an empty table", 15, "", "ALTER TABLE Prazdna ADD Nova int NOT NULL", {}},
        {"NOT NULL with a default fills the rows", 15, "", "ALTER TABLE T ADD Nova int NOT NULL CONSTRAINT DF_T_Nova DEFAULT 7", {},
         [](SqlModel& m) { EXPECT_EQ(valueOf(m, "T", "Nova", 1), "7"); }},
        // Conversions of ALTER COLUMN and INSERT (CAST and CONVERT; errors 245, 8114, 8115, 8152, 2628).
        {"a text too long for the new length, level 150", 15, "", "ALTER TABLE T ALTER COLUMN Kod varchar(3) NULL", {2628}},
        {"a text too long for the new length, level 140", 14, "", "ALTER TABLE T ALTER COLUMN Kod varchar(3) NULL", {8152}},
        {"a text that is no integer", 15, "", "ALTER TABLE T ALTER COLUMN Kod int NULL", {245}},
        {"a text that is no decimal", 15, "", "ALTER TABLE T ALTER COLUMN Kod decimal(5,2) NULL", {8114}},
        {"a decimal beyond the new precision", 15, "", "ALTER TABLE T ALTER COLUMN Cena decimal(5,2) NULL", {8115}},
        {"a smaller scale rounds half away from zero", 15, "DELETE T WHERE ID = 1",
         "ALTER TABLE T ALTER COLUMN Cena decimal(5,2) NULL", {}, [](SqlModel& m) { EXPECT_EQ(valueOf(m, "T", "Cena", 0), "1.24"); }},
        {"decimal without a size is decimal(18,0)", 15, "DELETE T WHERE ID = 1", "ALTER TABLE T ALTER COLUMN Cena decimal NULL", {},
         [](SqlModel& m) {
             EXPECT_EQ(valueOf(m, "T", "Cena", 0), "1");
             EXPECT_EQ(tableOf(m, "T").column("Cena")->type.precision, 18);
         }},
        {"NULL values into NOT NULL", 15, "INSERT INTO T (Kod) VALUES (NULL)", "ALTER TABLE T ALTER COLUMN Kod varchar(10) NOT NULL", {515}},
        // Parsing: IDENTITY cannot stand in ALTER COLUMN (156); the size after IDENTITY (102).
        {"IDENTITY inside ALTER COLUMN", 15, "", "ALTER TABLE T ALTER COLUMN ID int IDENTITY (1,1) NOT NULL", {156}},
        {"a size after IDENTITY", 15, "", "CREATE TABLE N ([ID] numeric IDENTITY (1,1)  (18,2)  NOT NULL)", {102}},
        {"a statement the model does not know", 15, "", "MERGE T USING Ceny ON 1=1", {102}},
        {"a batch with an error in its last statement runs nothing", 15, "",
         "INSERT INTO Prazdna VALUES (1) SELECT FROM", {156}, [](SqlModel& m) { EXPECT_TRUE(tableOf(m, "Prazdna").rows.empty()); }},
        // ALTER DATABASE compatibility level: the version's highest level (15048).
        {"level 130 on 2014", 12, "", "ALTER DATABASE FIRMA SET COMPATIBILITY_LEVEL = 130", {15048}},
        {"level 140 on 2016", 13, "", "ALTER DATABASE FIRMA SET COMPATIBILITY_LEVEL = 140", {15048}},
        {"level 140 on 2017", 14, "", "ALTER DATABASE FIRMA SET COMPATIBILITY_LEVEL = 140", {}},
        {"level 160 on 2019", 15, "", "ALTER DATABASE FIRMA SET COMPATIBILITY_LEVEL = 160", {15048}},
        {"level 160 on 2022", 16, "", "ALTER DATABASE FIRMA SET COMPATIBILITY_LEVEL = 160", {}},
        {"sp_dbcmptlevel 140 on 2016", 13, "", "exec sp_dbcmptlevel [FIRMA],140", {15048}},
        {"sp_dbcmptlevel 120 on 2016", 13, "", "exec sp_dbcmptlevel [FIRMA],120", {},
         [](SqlModel& m) { EXPECT_EQ(m.state().databases.at("FIRMA").compatibilityLevel, 120); }},
        // Transactions: COMMIT without BEGIN TRAN (3902).
        {"COMMIT without a transaction", 15, "", "COMMIT TRANSACTION", {3902}},
        {"ROLLBACK undoes the rows and the columns", 15, "",
         "BEGIN TRAN INSERT INTO Prazdna VALUES (5) ALTER TABLE Prazdna ADD B int NULL ROLLBACK", {},
         [](SqlModel& m) {
             EXPECT_TRUE(tableOf(m, "Prazdna").rows.empty());
             EXPECT_EQ(tableOf(m, "Prazdna").columns.size(), 1u);
         }},
        // Explicit values: identity without IDENTITY_INSERT (544), computed (271), rowversion (273).
        {"an identity value without IDENTITY_INSERT", 15, "", "INSERT INTO T (ID, Kod) VALUES (10, 'a')", {544}},
        {"an identity value with IDENTITY_INSERT", 15, "",
         "SET IDENTITY_INSERT T ON INSERT INTO T (ID, Kod) VALUES (10, 'a') SET IDENTITY_INSERT T OFF "
         "INSERT INTO T (Kod) VALUES ('b')", {}, [](SqlModel& m) { EXPECT_EQ(valueOf(m, "T", "ID", 3), "11"); }},
        {"a value for a computed column", 15, "", "INSERT INTO T (Kod, Dvakrat) VALUES ('a', 2)", {271}},
        {"a value for a rowversion column", 15, "", "INSERT INTO T (Kod, Verze) VALUES ('a', 2)", {273}},
        // DROP FUNCTION / DROP VIEW while something schema-bound uses it (3729).
        {"a view under a schema-bound view", 15, "", "DROP VIEW v_A", {3729}},
        {"a view nothing uses", 15, "", "DROP VIEW v_B", {}},
        {"a function under a schema-bound view", 15, "",
         "DROP FUNCTION f_Dve", {3729}},
        // ALTER TABLE CHECK CONSTRAINT: WITH CHECK validates the rows (547); without, not trusted.
        {"WITH CHECK over rows that violate it", 15, "", "ALTER TABLE T WITH CHECK CHECK CONSTRAINT CK_T_Pocet", {547}},
        {"CHECK without WITH CHECK stays not trusted", 15, "", "ALTER TABLE T CHECK CONSTRAINT CK_T_Pocet", {},
         [](SqlModel& m) {
             const auto& k = tableOf(m, "T").constraints.front();
             EXPECT_TRUE(k.enabled);
             EXPECT_FALSE(k.trusted);
         }},
        {"WITH CHECK over rows that keep it", 15, "DELETE T WHERE Pocet < 0", "ALTER TABLE T WITH CHECK CHECK CONSTRAINT all", {},
         [](SqlModel& m) { EXPECT_TRUE(tableOf(m, "T").constraints.front().trusted); }},
        // TRY...CATCH: the TRY block's error runs CATCH, where ERROR_NUMBER() names it; THROW raises it again.
        {"547 caught, the constraint switched on unchecked", 15, "",
         "BEGIN TRY ALTER TABLE T WITH CHECK CHECK CONSTRAINT CK_T_Pocet; SELECT X = 1; END TRY "
         "BEGIN CATCH IF ERROR_NUMBER() <> 547 THROW; ALTER TABLE T CHECK CONSTRAINT CK_T_Pocet; END CATCH",
         {},
         [](SqlModel& m) {
             const auto& k = tableOf(m, "T").constraints.front();
             EXPECT_TRUE(k.enabled);
             EXPECT_FALSE(k.trusted);
         }},
        {"another error caught and thrown again", 15, "",
         "BEGIN TRY ALTER TABLE T WITH CHECK CHECK CONSTRAINT CK_Zadny; END TRY "
         "BEGIN CATCH IF ERROR_NUMBER() <> 547 THROW; SELECT X = 0; END CATCH",
         {4917, 4916}},
    };
}

TEST(SqlModelRules, EachStatementIsRefusedOrAppliedAsDocumented) {
    for (const ModelCase& c : modelCases()) {
        SCOPED_TRACE(c.what);
        SqlModel m(c.version);
        m.addDatabase("FIRMA");
        m.run("FIRMA", kFirma);
        m.run("FIRMA",
              "CREATE FUNCTION f_Dve() RETURNS int WITH SCHEMABINDING AS BEGIN RETURN 2 END");
        m.run("FIRMA", "CREATE VIEW v_Dve WITH SCHEMABINDING AS SELECT dbo.f_Dve() AS x");
        m.run("FIRMA", "CREATE VIEW v_A WITH SCHEMABINDING AS SELECT A FROM dbo.Prazdna");
        m.run("FIRMA", "CREATE VIEW v_B WITH SCHEMABINDING AS SELECT A FROM dbo.v_A");
        if (*c.setUp) m.run("FIRMA", c.setUp);
        auto connection = m.connect();
        connection->setConnectionString("Initial Catalog=FIRMA");
        connection->open();
        std::vector<long> numbers;
        try {
            connection->execute(c.statement);
        } catch (const db::ProviderError& e) {
            for (const auto& r : e.errors()) numbers.push_back(r.nativeError);
        }
        EXPECT_EQ(numbers, c.errors);
        if (c.effect && numbers == c.errors) c.effect(m);
    }
}

TEST(SqlModelRules, ARefusalReachesTheProgramAsTheDriverGivesIt) {
    SqlModel m(15);
    m.addDatabase("FIRMA");
    m.run("FIRMA", kFirma);
    auto connection = m.connect();
    connection->setConnectionString("Initial Catalog=FIRMA");
    connection->open();
    try {
        connection->execute("ALTER TABLE Ceny ALTER COLUMN Kod int NULL");
        FAIL() << "accepted";
    } catch (const db::ProviderError& e) {
        ASSERT_EQ(e.errors().size(), 2u);
        EXPECT_EQ(e.errors()[0].description,
                  "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]The index 'IX_Ceny_Kod' is dependent on column 'Kod'.");
        EXPECT_EQ(e.errors()[0].sqlState, "42000");
        EXPECT_EQ(e.errors()[1].description,
                  "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]ALTER TABLE ALTER COLUMN Kod failed because one or "
                  "more objects access this column.");
        EXPECT_EQ(connection->errors().size(), 2u);
    }
    try {
        connection->execute("ALTER TABLE T ALTER COLUMN ID int IDENTITY (1,1) NOT NULL");
        FAIL() << "accepted";
    } catch (const db::ProviderError& e) {
        EXPECT_EQ(e.errors()[0].description, "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Incorrect syntax near the keyword 'IDENTITY'.");
    }
}

TEST(SqlModelSessions, TempTablesHaveTheirScopeAndTransactionsTheirConnection) {
    SqlModel m(15);
    m.addDatabase("FIRMA");
    auto a = m.connect(), b = m.connect();
    for (auto* c : {a.get(), b.get()}) {
        c->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=FIRMA;Data Source=SRV");
        c->open();
    }
    a->execute("CREATE TABLE #R_T (A int NULL) CREATE TABLE ##SloupceA (A int NULL) INSERT INTO ##SloupceA VALUES (1)");
    EXPECT_EQ(a->query("select * from #R_T").recordCount(), 0);
    EXPECT_EQ(b->query("select * from ##SloupceA").recordCount(), 1);
    try {
        b->query("select * from #R_T");
        FAIL() << "another connection's #temp table was seen";
    } catch (const db::ProviderError& e) {
        EXPECT_EQ(e.nativeError(), 208);
    }
    EXPECT_NE(a->query("select @@SPID").allRows()[0][0], b->query("select @@SPID").allRows()[0][0]);

    a->beginTransaction();
    a->execute("INSERT INTO ##SloupceA VALUES (2) DROP TABLE #R_T");
    a->rollback();
    EXPECT_EQ(b->query("select * from ##SloupceA").recordCount(), 1);
    EXPECT_EQ(a->query("select * from #R_T").recordCount(), 0);
    EXPECT_THROW(a->commit(), db::ProviderError);

    // A ##table goes with the session that made it.
    a->close();
    EXPECT_THROW(b->query("select * from ##SloupceA"), db::ProviderError);
}

TEST(SqlModelCatalogue, ARunSeesWhatItChanged) {
    SqlModel m(15);
    m.addDatabase("FIRMA");
    m.run("FIRMA", kFirma);
    m.run("FIRMA", "ALTER TABLE Ceny ADD Pozn nvarchar(20) NULL");
    const auto columns = m.query("FIRMA",
                                 "select C.name, ST.name as typ, col_len = case when bt.name in (N'nchar', N'nvarchar') "
                                 "then c.length/2 else c.length end, ColumnProperty(O.id, c.name, N'Precision') as prec, "
                                 "ColumnProperty(O.id, c.name, N'Scale') as scale, CN.Text "
                                 "from syscolumns C inner join sysobjects O on (O.xtype = 'U' and C.ID = O.ID) "
                                 "join systypes st on st.xusertype = c.xusertype join dbo.systypes bt on bt.xusertype = c.xtype "
                                 "left outer join syscomments cn on c.cDefault = cn.ID and cn.colid = 1 "
                                 "where O.name = 'Ceny' order by C.colid");
    ASSERT_EQ(columns.recordCount(), 4);
    const auto& rows = columns.allRows();
    EXPECT_EQ(rows[1][1].asString(), "decimal");
    EXPECT_EQ(rows[1][3].asInt(), 9);
    EXPECT_EQ(rows[1][4].asInt(), 3);
    EXPECT_EQ(rows[1][5].asString(), "((0))");
    EXPECT_EQ(rows[3][0].asString(), "Pozn");
    EXPECT_EQ(rows[3][2].asInt(), 20);
    EXPECT_TRUE(rows[0][4].isNull());   // a varchar has no scale

    EXPECT_EQ(m.query("FIRMA", "select compatibility_level from sys.databases where name='FIRMA'").allRows()[0][0].asInt(), 150);
    EXPECT_FALSE(m.query("FIRMA", "select object_ID('[FIRMA]..Ceny')").allRows()[0][0].isNull());
    EXPECT_TRUE(m.query("FIRMA", "select object_ID('[FIRMA]..Nic')").allRows()[0][0].isNull());
    EXPECT_EQ(m.query("FIRMA", "SELECT distinct QUOTENAME(CONSTRAINT_NAME) FROM [INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE] "
                               "where TABLE_NAME = 'T'").allRows()[0][0].asString(),
              "[CK_T_Pocet]");
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

TEST(SqlModelAnswers, AScriptedAnswerComesFirstAndNothingElseIsAccepted) {
    test::SqlModel m(15);
    m.addDatabase("FIRMA");
    m.answerFirst([](const test::SqlModel::Sent& s) -> std::optional<db::ResultSet> {
        if (s.sql.find("sp_who2") == std::string::npos) return std::nullopt;
        return db::ResultSet({{"SPID", db::ColumnType::Integer, false}}, {{55}});
    });
    auto c = m.connect();
    c->setConnectionString("Initial Catalog=FIRMA");
    c->open();
    EXPECT_EQ(c->query("exec sp_who2").recordCount(), 1);
    // A system procedure the model does not know is not found, as on a server without it (2812).
    try {
        c->execute("exec sp_helpdb");
        FAIL() << "accepted";
    } catch (const db::ProviderError& e) {
        EXPECT_EQ(e.nativeError(), 2812);
    }
    EXPECT_EQ(m.refused().size(), 1u);
    EXPECT_EQ(m.sent().size(), 2u);
}

}  // namespace
}  // namespace vz
