#include <gtest/gtest.h>

#include "engine/column_definitions.h"
#include "engine/catalogue_rows.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::column;

struct DefinitionCase {
    const char* what;
    CatalogueColumn row;
    bool doplCon;
    const char* expected;
    bool setsDefault;
};
void PrintTo(const DefinitionCase& c, std::ostream* os) { *os << c.what; }

class ColumnDefinition : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(ColumnDefinition, IsWrittenFromTheCatalogueRow) {
    const auto& c = GetParam();
    bool fDefault = false;
    EXPECT_EQ(ADS_CreateTableCalcFields(c.row, c.doplCon, fDefault), c.expected);
    EXPECT_EQ(fDefault, c.setsDefault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnDefinition,
    ::testing::Values(
        DefinitionCase{"varchar with default", test::notNull(column("T1", "Nazev", "varchar", 50), "('')"), true,
                       "[Nazev] varchar  (50)  collate database_default  NOT NULL CONSTRAINT [DF_T1_Nazev] default ('')",
                       true},
        DefinitionCase{"identity", test::identity(column("T1", "ID", "int")), true, "[ID] int IDENTITY (1,1)   NOT NULL ",
                       false},
        DefinitionCase{"nvarchar max", column("T", "Text", "nvarchar", -1), false,
                       "[Text] nvarchar (max) collate database_default  NULL ", false},
        DefinitionCase{"varbinary max has no collation", column("T", "Data", "varbinary", -1), false,
                       "[Data] varbinary (max) NULL ", false},
        DefinitionCase{"nchar has a collation", column("T", "Kod", "nchar", 3), false,
                       "[Kod] nchar  (3)  collate database_default  NULL ", false},
        DefinitionCase{"numeric", column("T", "Cena", "numeric", 18, 2), false, "[Cena] numeric  (18,2)  NULL ", false},
        DefinitionCase{"decimal carries no size", column("T", "Cena", "decimal", 18, 2), false, "[Cena] decimal   NULL ",
                       false},
        DefinitionCase{"datetime2 scale 3", column("T", "Kdy", "datetime2", 23, 3), false, "[Kdy] datetime2 ( 3)  NULL ",
                       false},
        DefinitionCase{"datetime2 scale 0", column("T", "Kdy", "datetime2", 19, 0), false, "[Kdy] datetime2   NULL ",
                       false},
        DefinitionCase{"datetime2 scale 7", column("T", "Kdy", "datetime2", 27, 7), false, "[Kdy] datetime2   NULL ",
                       false},
        DefinitionCase{"computed", test::computed(column("T", "Celkem", "int"), "([A]+[B])"), true,
                       "[Celkem] as ([A]+[B])", false},
        DefinitionCase{"default only while asked", test::notNull(column("T", "Pocet", "int"), "((0))"), false,
                       "[Pocet] int   NOT NULL ", false},
        DefinitionCase{"nullable never gets a default", [] {
                           auto c = column("T", "Pocet", "int");
                           c.DEFAULTTEXT = "((0))";
                           return c;
                       }(),
                       true, "[Pocet] int   NULL ", false},
        DefinitionCase{"NOT NULL without default", test::notNull(column("T", "Pocet", "int")), true,
                       "[Pocet] int   NOT NULL ", false}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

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
    EXPECT_EQ(defs.CreateTabulky("T1", false),
              "CREATE TABLE [T1] ( \r\n[ID] int IDENTITY (1,1)   NOT NULL  ,\r\n"
              "[Nazev] varchar  (50)  collate database_default  NOT NULL  ,\r\n[Dvakrat] as ([ID]*(2)) )");
    EXPECT_FALSE(defs.FDefault);

    EXPECT_EQ(defs.CreateTabulky("t1", true),
              "CREATE TABLE [#R_t1] ( \r\n[ID] int IDENTITY (1,1)   NOT NULL  ,\r\n"
              "[Nazev] varchar  (50)  collate database_default  NOT NULL CONSTRAINT [DF_T1_Nazev] default ('') ,\r\n"
              "[Dvakrat] as ([ID]*(2)) )");
    EXPECT_TRUE(defs.FDefault);
    EXPECT_FALSE(defs.FDoplCon);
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
