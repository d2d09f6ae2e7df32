#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/catalogue_rows.h"
#include "fakes/golden.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::column;
using test::rows;

// kontrolaTab against the in-memory server: the customer database FIRMA, the install database
// ZDATA_INSTALC; each test scripts the answers of the steps it looks at.
class KontrolaTab : public ::testing::Test {
protected:
    void SetUp() override {
        t.app->state.target.name = "FIRMA";
        t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC";
        t.server.onQuery("select * from REI_SLOUPCE order by TABLE_ID,COL_ID",
                         test::catalogueRows({test::identity(column("T2", "ID", "int")),
                                              test::notNull(column("T2", "Nazev", "varchar", 100), "('')"),
                                              column("T2", "Pozn", "varchar", 20),
                                              test::computed(column("T2", "Dvakrat", "int"), "([ID]*(2))"),
                                              test::notNull(column("T2", "Verze", "timestamp", 8)),
                                              test::notNull(column("T1", "Nazev", "varchar", 100), "('')"),
                                              test::notNull(column("T1", "Nova", "int"), "((0))"),
                                              column("T1", "Volna", "int"),
                                              test::computed(column("T1", "Soucet", "int"), "([A]+[B])")}));
    }

    // Position of the first batch containing the fragment; -1 when none.
    int at(const std::string& fragment) const {
        const auto all = t.server.sql();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].find(fragment) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> statementsOn(const std::string& database) const {
        std::vector<std::string> out;
        for (const auto& b : t.server.batches())
            if (b.database == database) out.push_back(b.sql);
        return out;
    }
    std::string queryOn(const std::string& database, const std::string& fragment) const {
        for (const auto& b : t.server.batches())
            if (b.database == database && b.sql.find(fragment) != std::string::npos) return b.sql;
        return "<none>";
    }

    test::TestApp t;
};

TEST_F(KontrolaTab, RunsItsStepsInOrderWithTheirProgressAndCleansUp) {
    t.app->state.FVerze = 16;
    t.app->tableReconciliation.kontrolaTab();
    const std::vector<int> positions{29, 31, 32, 33, 35, 37, 38, 39, 41, 42, 50};
    EXPECT_EQ(t.ui->views.run.positions, positions);
    for (const char* line : {"Mažu zrušené tabulky", " Verze 16", "Přegenerování tabulek pro velký ColID",
                             "Kontroluji null hodnoty a jejich doplnění"})
        EXPECT_TRUE(t.logHas(line)) << line;
    EXPECT_EQ(t.ui->views.run.status, "Kontroluji null hodnoty a jejich doplnění");

    const std::vector<std::string> order{
        "if object_ID('tempdb..##sloupceA')<>0 drop table ##SloupceA",
        "select TableName=name,max_column_id_used  FROM sys.tables",
        "select * into ##SloupceA from [ZDATA_INSTALC]..rei_sloupce where Tablename = '1'",
        "delete ##SloupceA",
        "insert into /*zData_instalC..*/##SloupceA",
        "select TableName,Table_ID,Col_name,Col_ID from [FIRMA]..##SloupceA",
        "select S.TableName,S.COL_NAME",
        "select TableName,Table_ID,Col_name,Col_ID from REI_Sloupce",
        "select TableName from REI_Sloupce"};
    int previous = -1;
    for (const auto& fragment : order) {
        const int position = at(fragment);
        EXPECT_GT(position, previous) << fragment;
        previous = std::max(previous, position);
    }
    EXPECT_EQ(t.server.sql().back(), "drop table ##SloupceA");
    // ##SloupceA is refilled before the nullability step.
    EXPECT_EQ(t.server.countContaining("insert into /*zData_instalC..*/##SloupceA"), 2);
}

TEST_F(KontrolaTab, RemovedTablesUseTheDatabaseCollationAndMissingOnesTheCzechOne) {
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_EQ(queryOn("ZDATA_INSTALC", "from [FIRMA]..sysobjects as S  where"),
              "select name,id from [FIRMA]..sysobjects as S  where xtype = 'U' and not exists (select name from  "
              "REI_TABULKY  as R where  S.name collate database_default  = R.name collate database_default)  AND NOT "
              "EXISTS(SELECT 1 FROM [FIRMA]..C09180 c80 WHERE c80.name = s.NAME)  order by name ");
    EXPECT_EQ(queryOn("ZDATA_INSTALC", "select name,id from REI_TABULKY"),
              "select name,id from REI_TABULKY  as R  where not exists (select name from [FIRMA]..sysobjects as S "
              "where xtype = 'U' and S.name COLLATE SQL_Czech_CP1250_CI_AS = R.name COLLATE SQL_Czech_CP1250_CI_AS)  "
              "order by name ");
}

TEST_F(KontrolaTab, ProtectedTablesAreLeftOutOfTheDropListAndOfTheCurrentColumns) {
    // The server leaves C09180 tables out of both lists; nothing then touches them.
    t.server.onQuery("from [FIRMA]..sysobjects as S  where", rows({"name", "id"}, {{"Stara", 5}}));
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_NE(queryOn("ZDATA_INSTALC", "from [FIRMA]..sysobjects as S  where").find("C09180 c80 WHERE c80.name = s.NAME"),
              std::string::npos);
    EXPECT_NE(queryOn("FIRMA", "insert into /*zData_instalC..*/##SloupceA")
                  .find("where NOT EXISTS(SELECT 1 FROM C09180 c80 WHERE c80.name = O.NAME)"),
              std::string::npos);
    EXPECT_EQ(t.server.countContaining("drop table "), 2 + 1);   // ##SloupceA twice, the removed table once
    EXPECT_EQ(t.server.countContaining("drop table [Stara]"), 1);
    EXPECT_GT(at("drop table [Stara]"), at("exec sp_MSdropconstraints 'Stara'"));
    EXPECT_TRUE(t.logHas("Ruším tabulku Stara"));
    for (const auto& statement : t.server.sql()) EXPECT_NE(statement.rfind("ALTER TABLE", 0), 0u) << statement;
}

TEST_F(KontrolaTab, ACustomersOwnTableIsNeitherRebuiltNorGivenColumns) {
    // KEEP is listed in C09180 and held by the catalogue too, with fewer columns than the
    // customer's table has. The server leaves it out of a list only when the query asks so.
    using Batch = test::FakeServer::Batch;
    using Response = test::FakeServer::Response;
    t.server.on([](const Batch& b) -> std::optional<Response> {
        const bool leftOut = b.sql.find("C09180") != std::string::npos;
        Response r;
        if (b.sql.find("FROM sys.tables") != std::string::npos)
            r.rows = rows({"TableName", "max_column_id_used"}, leftOut ? std::vector<std::vector<db::Value>>{}
                                                                       : std::vector<std::vector<db::Value>>{{"KEEP", 30000}});
        else if (b.sql.find("select TableName,Table_ID,Col_name,Col_ID from REI_Sloupce") != std::string::npos)
            r.rows = rows({"TableName", "Table_ID", "Col_name", "Col_ID"},
                          leftOut ? std::vector<std::vector<db::Value>>{}
                                  : std::vector<std::vector<db::Value>>{{"KEEP", 9, "A", 1}});
        else if (b.sql.find("select TableName from REI_Sloupce") != std::string::npos)
            r.rows = rows({"TableName"}, leftOut ? std::vector<std::vector<db::Value>>{}
                                                 : std::vector<std::vector<db::Value>>{{"KEEP"}});
        else
            return std::nullopt;
        return r;
    });
    t.app->tableReconciliation.kontrolaTab();
    for (const auto& b : t.server.batches()) {
        if (b.isQuery) continue;
        EXPECT_EQ(b.sql.find("KEEP"), std::string::npos) << b.sql;
    }
    EXPECT_TRUE(t.server.transactionEvents().empty());   // no rebuild began
}

TEST_F(KontrolaTab, MissingTablesAreCreatedWithoutDefaults) {
    t.server.onQuery("select name,id from REI_TABULKY", rows({"name", "id"}, {{"T1", 1}}));
    t.app->tableReconciliation.kontrolaTab();
    const auto created = test::batchesText(t.server.sqlContaining("CREATE TABLE [T1]"));
    EXPECT_EQ(created, test::golden("table_created_t1.sql", created));
    EXPECT_EQ(t.server.countContaining("CONSTRAINT DF_"), 0);
    EXPECT_TRUE(t.logHas("Přidávám tabulku T1"));
}

TEST_F(KontrolaTab, ADroppedColumnTakesItsIndexesAndLeavesTheCurrentColumns) {
    t.server.onQuery("SELECT * from #SEZNAMINDEXU",
                     rows({"NAZEV", "TABULKANAZEV", "PORADI", "SLOUPEC"}, {{"IX_Old", "T1", 1, "Old"}}));
    t.server.onQuery("select TableName,Table_ID,Col_name,Col_ID from [FIRMA]..##SloupceA",
                     rows({"TableName", "Table_ID", "Col_name", "Col_ID"}, {{"T1", 1, "Old", 4}}));
    t.app->columnIndexes.openADS_Index();
    t.app->tableReconciliation.kontrolaTab();

    const int dropIndex = at("drop index [T1].[IX_Old]");
    const int dropColumn = at("ALTER TABLE [T1] drop column [Old]");
    const int forget = at("delete S from [FIRMA]..##SloupceA as S  where not exists");
    ASSERT_GE(dropIndex, 0);
    EXPECT_GT(dropColumn, dropIndex);
    EXPECT_GT(forget, dropColumn);
    EXPECT_LT(forget, at("select S.TableName,S.COL_NAME"));
    EXPECT_NE(queryOn("ZDATA_INSTALC", "delete S from"), "<none>");
    EXPECT_TRUE(t.logHas("Ruším sloupec Old v tabulce T1"));
}

struct DefaultNameCase {
    const char* what;   // also names the golden file: the default keeps the captured name, or gets its own
    std::vector<std::vector<db::Value>> captured;
};

class KontrolaTabDefaultName : public KontrolaTab, public ::testing::WithParamInterface<DefaultNameCase> {};

TEST_P(KontrolaTabDefaultName, ALengthenedColumnKeepsItsDefault) {
    t.server.onQuery("FROM REI_CONSTRAINTS_DATA where PORADI = 3",
                     rows({"NAZEV", "TABULKANAZEV", "SLOUPEC_DEFAULT"}, GetParam().captured));
    t.server.onQuery("select S.TableName,S.COL_NAME",
                     rows({"TableName", "COL_NAME", "COL_TYPENAME_OLD", "COL_TYPENAME", "COL_LEN_Old", "COL_PREC_Old",
                           "COL_SCALE_Old", "COL_TYPENAME", "COL_LEN", "COL_PREC", "COL_SCALE"},
                          {{"T1", "Nazev", "varchar", "varchar", 100, 100, 0, "varchar", 50, 50, 0}}));
    t.server.onQuery("[INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE] where TABLE_NAME = 'T1' and COLUMN_NAME",
                     rows({"x"}, {{0}}));
    t.app->tableReconciliation.kontrolaTab();

    EXPECT_TRUE(t.logHas("Rozdíl v tabulce T1 sloupci Nazev\r\npůvodní deklarace varchar50500   na novou          "
                         "varchar1001000"));
    const auto batches = t.server.sqlContaining("ALTER COLUMN");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], test::golden("table_column_lengthened_" + std::string(GetParam().what) + ".sql", batches[0]));
    // No constraint covers the column, so the table keeps its constraints.
    EXPECT_EQ(t.server.countContaining("sp_MSdropconstraints"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, KontrolaTabDefaultName,
                         ::testing::Values(DefaultNameCase{"captured", {{"DF_Puvodni", "t1", "NAZEV"}}},
                                           DefaultNameCase{"none_captured", {{"DF_Jiny", "T1", "Volna"}}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(KontrolaTab, AChangedColumnUnderAConstraintFreesItsTableFirst) {
    t.server.onQuery("select S.TableName,S.COL_NAME",
                     rows({"TableName", "COL_NAME", "COL_TYPENAME_OLD", "COL_TYPENAME", "COL_LEN_Old", "COL_PREC_Old",
                           "COL_SCALE_Old", "COL_TYPENAME", "COL_LEN", "COL_PREC", "COL_SCALE"},
                          {{"T1", "Volna", "int", "bigint", 4, 10, 0, "bigint", 8, 19, 0},
                           {"T1", "Soucet", "int", "int", 4, 10, 0, "int", 4, 10, 0}}));
    t.server.onQuery("[INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE] where TABLE_NAME = 'T1' and COLUMN_NAME = 'Volna'",
                     rows({"x"}, {{1}}));
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_LT(at("exec sp_MSdropconstraints 'T1'"), at("ALTER COLUMN [Volna] int   NULL "));
    // A column that becomes computed is dropped and added again.
    EXPECT_LT(at("ALTER TABLE [T1] drop column [Soucet]"), at("ALTER TABLE [T1] ADD [Soucet] as ([A]+[B])"));
    const auto changes = test::batchesText(t.server.sqlContaining("ALTER TABLE [T1] "));
    EXPECT_EQ(changes, test::golden("table_columns_changed_t1.sql", changes));
}

// ALTER COLUMN takes no IDENTITY: SQL Server answers 156 (ALTER TABLE (Transact-SQL): ALTER
// COLUMN takes a type, collation and nullability; Database engine errors 0-999: 156).
std::optional<test::FakeServer::Response> refusedIdentityInAlterColumn(const test::FakeServer::Batch& b) {
    const auto alter = b.sql.find("ALTER COLUMN");
    if (alter == std::string::npos || b.sql.find("IDENTITY", alter) == std::string::npos) return std::nullopt;
    test::FakeServer::Response r;
    r.failure = test::FakeServer::Response::Failure::Provider;
    r.nativeError = 156;
    r.message = "Incorrect syntax near the keyword 'IDENTITY'.";
    return r;
}

TEST_F(KontrolaTab, AnIdentityColumnIsAlteredWithoutIdentityAndAnIdentityChangeRebuildsItsTable) {
    t.app->log.sendErrorsToLogOnly(true);
    t.server.on(refusedIdentityInAlterColumn);
    // T2.ID grows from smallint to int; T2.ID is no identity column yet.
    t.server.onQuery("select S.TableName,S.COL_NAME",
                     rows({"TableName", "COL_NAME", "COL_TYPENAME_OLD", "COL_TYPENAME", "COL_LEN_Old", "COL_PREC_Old",
                           "COL_SCALE_Old", "COL_TYPENAME", "COL_LEN", "COL_PREC", "COL_SCALE"},
                          {{"T2", "ID", "int", "smallint", 4, 10, 0, "smallint", 2, 5, 0}}));
    t.server.onQuery("where S.col_identity <> R.col_identity", rows({"TableName", "Col_name"}, {{"T2", "ID"}}));
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_EQ(t.server.countContaining("ALTER TABLE [T2] ALTER COLUMN [ID] int   NOT NULL "), 1);
    EXPECT_FALSE(t.app->state.FBylaChyba);
    EXPECT_TRUE(t.logHas("Přegenerování tabulky T2 pro identitu sloupce ID"));
    EXPECT_EQ(t.server.countContaining("CREATE TABLE [#R_T2]"), 1);
    EXPECT_GT(at("CREATE TABLE [#R_T2]"), at("ALTER TABLE [T2] ALTER COLUMN [ID]"));
}

TEST_F(KontrolaTab, ANewNotNullColumnFillsItsRowsThroughATemporaryDefault) {
    t.server.onQuery("select TableName,Table_ID,Col_name,Col_ID from REI_Sloupce",
                     rows({"TableName", "Table_ID", "Col_name", "Col_ID"}, {{"T1", 1, "Nova", 2}, {"T1", 1, "Volna", 3}}));
    t.app->tableReconciliation.kontrolaTab();
    const auto added = test::batchesText(t.server.sqlContaining("ALTER TABLE [T1] "));
    EXPECT_EQ(added, test::golden("table_columns_added_t1.sql", added));
    EXPECT_TRUE(t.logHas("Přidávám sloupec Nova v tabulce T1"));
    EXPECT_TRUE(t.logHas("Přidávám sloupec Volna v tabulce T1"));
}

// The nullability step rebuilds T2 (identity ID seeded 1000 by 10, NOT NULL Nazev with default,
// nullable Pozn, persisted computed Dvakrat, rowversion Verze) through its copy.
class KontrolaTabRebuild : public KontrolaTab {
protected:
    void SetUp() override {
        KontrolaTab::SetUp();
        t.server.onQuery("select TableName from REI_Sloupce", rows({"TableName"}, {{"T2"}}));
        t.server.onQuery(test::columnFactsOf("[T2]"),
                         test::columnFactsRows({test::identityFact("ID", "1000", "10"), test::fact("Nazev"),
                                                test::fact("Pozn"), test::computedFact("Dvakrat", true),
                                                test::rowversionFact("Verze")}));
        t.server.onQuery(test::columnFactsOf("tempdb..[#R_T2]"),
                         test::columnFactsRows({test::identityFact("ID"), test::fact("Nazev"), test::fact("Pozn"),
                                                test::computedFact("Dvakrat"), test::rowversionFact("Verze")}));
    }
    std::vector<std::string> rebuild() const {
        const auto all = t.server.sql();
        const int from = at("CREATE TABLE [#R_T2]");
        std::vector<std::string> out;
        for (std::size_t i = from < 0 ? all.size() : static_cast<std::size_t>(from); i < all.size(); ++i)
            if (all[i] != "drop table ##SloupceA") out.push_back(all[i]);
        return out;
    }
};

TEST_F(KontrolaTabRebuild, CarriesRowsAndIdentityValuesThroughTheCopyInOneTransaction) {
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_TRUE(t.logHas("Upravuji not null hodnoty u tabulky T2"));
    const auto statements = test::batchesText(rebuild());
    EXPECT_EQ(statements, test::golden("table_rebuild_t2.sql", statements));
    const auto events = t.server.transactionEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].find("begin"), std::string::npos);
    EXPECT_NE(events[1].find("commit"), std::string::npos);
}

std::string failedStepName(const ::testing::TestParamInfo<const char*>& info) {
    static const char* const names[] = {"CopyIn", "DropTable", "IdentityBack", "DropCopy"};
    return names[info.index];
}

class KontrolaTabRebuildFailure : public KontrolaTabRebuild, public ::testing::WithParamInterface<const char*> {};

TEST_P(KontrolaTabRebuildFailure, RollsBackAndStopsAtTheFailedStep) {
    t.app->log.sendErrorsToLogOnly(true);
    t.server.failWith(GetParam(), 515, "Cannot insert the value NULL");
    t.app->tableReconciliation.kontrolaTab();
    const auto done = rebuild();
    const auto failed = std::find(done.begin(), done.end(), std::string(GetParam()));
    ASSERT_NE(failed, done.end());
    // Only the identity switch-off may follow the failed step.
    for (auto it = failed + 1; it != done.end(); ++it) EXPECT_NE(it->find("OFF"), std::string::npos) << *it;
    const auto events = t.server.transactionEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[1].find("rollback"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, KontrolaTabRebuildFailure,
                         ::testing::Values("insert into [#R_T2] ( [ID],[Nazev],[Pozn]) \r\n select [ID],Isnull([Nazev],''),[Pozn] from [T2]",
                                           "drop table [T2]", "SET IDENTITY_INSERT [T2] ON", "drop table [#R_T2]"),
                         failedStepName);

TEST_F(KontrolaTabRebuild, LeavesTheTableAloneWhenItsCopyCannotBeMade) {
    t.app->log.sendErrorsToLogOnly(true);
    t.server.failWith("CREATE TABLE [#R_T2]", 2714, "There is already an object named '#R_T2'");
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_EQ(rebuild(), std::vector<std::string>{t.server.sqlContaining("CREATE TABLE [#R_T2]").front()});
    EXPECT_TRUE(t.server.transactionEvents().empty());
}

TEST_F(KontrolaTabRebuild, ALargeColumnIdentifierRebuildsTheTableToo) {
    t.server.onQuery("FROM sys.tables  T  where T.max_column_id_used>20000",
                     rows({"TableName", "max_column_id_used"}, {{"T2", 20001}}));
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_EQ(t.server.countContaining("CREATE TABLE [#R_T2]"), 2);
    EXPECT_LT(at("CREATE TABLE [#R_T2]"), at("select * into ##SloupceA"));
    EXPECT_TRUE(t.logHas("Přegenerování tabulky T2"));
}

}  // namespace
}  // namespace vz
