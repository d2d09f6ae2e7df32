#include <gtest/gtest.h>

#include <optional>

#include "engine/column_definitions.h"
#include "engine/catalogue_rows.h"
#include "fakes/golden.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::column;

struct DefinitionCase {
    const char* what;
    CatalogueColumn row;
    bool doplCon;
    bool setsDefault;
    std::optional<ColumnFacts> kept = std::nullopt;   // the column as the table has it now
    bool altering = false;                             // the definition after ALTER COLUMN
};

// Every definition is compared whole with tests/golden/column_definitions.sql, under a line
// naming its case.
TEST(ColumnDefinition, IsWrittenFromTheCatalogueRow) {
    ColumnFacts rowGuid = test::fact("Guid");
    rowGuid.rowGuid = true;
    const DefinitionCase cases[] = {
        {"varchar with default", test::notNull(column("T1", "Nazev", "varchar", 50), "('')"), true, true},
        {"identity", test::identity(column("T1", "ID", "int")), true, false},
        {"numeric identity: size before IDENTITY", test::identity(column("T1", "ID", "numeric", 12, 0)), false, false},
        {"identity keeps the table's seed and increment", test::identity(column("T1", "ID", "bigint")), false, false,
         test::identityFact("ID", "-5", "-1")},
        {"a seed that is no number is not written", test::identity(column("T1", "ID", "int")), false, false,
         test::identityFact("ID", "1);drop table x;--", "1")},
        {"nvarchar max", column("T", "Text", "nvarchar", -1), false, false},
        {"varbinary max has no collation", column("T", "Data", "varbinary", -1), false, false},
        {"nchar has a collation", column("T", "Kod", "nchar", 3), false, false},
        {"numeric", column("T", "Cena", "numeric", 18, 2), false, false},
        {"decimal carries its precision and scale", column("T", "Cena", "decimal", 18, 2), false, false},
        {"datetime2 scale 3", column("T", "Kdy", "datetime2", 23, 3), false, false},
        {"datetime2 scale 0", column("T", "Kdy", "datetime2", 19, 0), false, false},
        {"datetime2 scale 7", column("T", "Kdy", "datetime2", 27, 7), false, false},
        {"time scale 0", column("T", "Cas", "time", 8, 0), false, false},
        {"datetimeoffset scale 2", column("T", "Kdy", "datetimeoffset", 29, 2), false, false},
        {"computed", test::computed(column("T", "Celkem", "int"), "([A]+[B])"), true, false},
        {"computed keeps PERSISTED", test::computed(column("T", "Celkem", "int"), "([A]+[B])"), false, false,
         test::computedFact("Celkem", true)},
        {"uniqueidentifier keeps ROWGUIDCOL", test::notNull(column("T", "Guid", "uniqueidentifier")), false, false,
         rowGuid},
        {"default only while asked", test::notNull(column("T", "Pocet", "int"), "((0))"), false, false},
        {"nullable never gets a default",
         [] {
             auto c = column("T", "Pocet", "int");
             c.DEFAULTTEXT = "((0))";
             return c;
         }(),
         true, false},
        {"NOT NULL without default", test::notNull(column("T", "Pocet", "int")), true, false},
        {"ALTER COLUMN: no IDENTITY", test::identity(column("T1", "ID", "numeric", 12, 0)), true, false,
         test::identityFact("ID"), true},
        {"ALTER COLUMN: no ROWGUIDCOL and no default", test::notNull(column("T", "Guid", "uniqueidentifier"), "(newid())"),
         true, false, rowGuid, true},
        {"ALTER COLUMN: decimal", column("T", "Cena", "decimal", 12, 4), true, false,
         std::nullopt, true}};
    std::string definitions;
    for (const auto& c : cases) {
        bool fDefault = false;
        const std::string definition =
            c.altering ? alterColumnDefinition(c.row)
                       : ADS_CreateTableCalcFields(c.row, c.doplCon, fDefault, c.kept ? &*c.kept : nullptr);
        definitions += std::string("-- ") + c.what + "\n" + definition + "\n";
        EXPECT_EQ(fDefault, c.setsDefault) << c.what;
    }
    EXPECT_EQ(definitions, test::golden("column_definitions.sql", definitions));
}

class CreateTabulkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.server.onQuery("select * from REI_SLOUPCE order by TABLE_ID,COL_ID",
                         test::catalogueRows({test::identity(column("T1", "ID", "int")),
                                              test::notNull(column("T1", "Nazev", "varchar", 50), "('')"),
                                              test::computed(column("T1", "Dvakrat", "int"), "([ID]*(2))"),
                                              column("T2", "A", "int")}));
    }
    test::TestApp t;
    ColumnDefinitions& defs = t.app->columnDefinitions;
};

TEST_F(CreateTabulkyTest, WritesTheTableOrItsCopyWithDefaultsAndRestoresFDoplCon) {
    const std::string table = defs.CreateTabulky("T1", false);
    EXPECT_FALSE(defs.FDefault);
    const std::string copy = defs.CreateTabulky("t1", true);
    EXPECT_TRUE(defs.FDefault);
    EXPECT_FALSE(defs.FDoplCon);
    const std::string statements = test::batchesText({table, copy});
    EXPECT_EQ(statements, test::golden("create_table_t1_and_copy.sql", statements));
}

TEST_F(CreateTabulkyTest, AnUnknownTableGivesAnEmptyStatementAndTheCatalogueIsReadOnce) {
    EXPECT_EQ(defs.CreateTabulky("Nic", false), "CREATE TABLE [Nic] ( \r\n )");
    EXPECT_EQ(defs.FIELDCALC("T2", "a"), "[A] int   NULL ");
    EXPECT_EQ(defs.FIELDCALC("T2", "Chybi"), "");
    EXPECT_EQ(t.server.countContaining("REI_SLOUPCE"), 1);
}

TEST(ColumnCatalogueLookup, FindsTablesAndColumnsIgnoringCaseInCatalogueOrder) {
    ColumnCatalogue catalogue({column("Tab", "B", "int"), column("Jina", "X", "int"), column("TAB", "a", "int")});
    const auto rows = catalogue.tableColumns("tab");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->COL_NAME, "B");
    EXPECT_EQ(rows[1]->COL_NAME, "a");
    ASSERT_NE(catalogue.find("tAb", "A"), nullptr);
    EXPECT_EQ(catalogue.find("Jina", "a"), nullptr);
}

}  // namespace
}  // namespace vz
