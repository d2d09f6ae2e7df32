/*
 * Tests for ConstraintCatalogue. Natahniconstraints sends one batch to the customer database. That
 * batch empties REI_CONSTRAINTS_Data in the install database named by FNAZEVINSTAL and refills it
 * from the catalogue text, with xInstal no longer present. It runs under a command timeout of
 * 3000, and the earlier timeout is back afterwards. A failing capture throws
 * ConstraintCaptureError after the opening log line, without the closing line or any box. The
 * catalogue text must hold its fixed pieces in order, and openAds_Default, defaultConstraintName
 * and closeAds_Default look up a captured default by table and column.
 */
#include <gtest/gtest.h>

#include "constraints/constraint_catalogue.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::rows;

class Natahniconstraints : public ::testing::Test {
protected:
    // A name other than ZDATA_INSTALC shows that the batch takes the install database from
    // FNAZEVINSTAL.
    void SetUp() override { t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC2"; }
    test::TestApp t;
};

TEST_F(Natahniconstraints, RunsTheCaptureOnTheCustomerDatabaseWithItsOwnTimeOut) {
    // The 30 set here must be in force again after the capture, while 3000 applies during it.
    t.app->state.target.ADC_data->setCommandTimeout(30);
    int timeoutSeen = 0;
    t.server.on([&](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
        if (b.sql.find("REI_CONSTRAINTS_Data") != std::string::npos) timeoutSeen = t.app->state.target.ADC_data->commandTimeout();
        return std::nullopt;
    });
    t.app->constraintCatalogue.Natahniconstraints();

    const auto batches = t.server.batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].database, "FIRMA");
    // The batch starts by deleting the old rows, so each capture replaces the table's contents
    // rather than adding to them.
    EXPECT_EQ(batches[0].sql.rfind("DELETE [ZDATA_INSTALC2] ..[REI_CONSTRAINTS_Data]\r\n", 0), 0u);
    EXPECT_NE(batches[0].sql.find("INSERT INTO [ZDATA_INSTALC2] ..[REI_CONSTRAINTS_Data] "
                                  "([NAZEV],TABULKANAZEV,SLOUPEC_DEFAULT,[TYP],[PORADI],[SQLPRIKAZ])"),
              std::string::npos);
    // The shipped text holds xInstal, but the batch sent never does.
    EXPECT_EQ(batches[0].sql.find("xInstal"), std::string::npos);
    EXPECT_NE(ConstraintCatalogue::ADC_NatahniConstraints_Data().find("xInstal"), std::string::npos);
    EXPECT_EQ(timeoutSeen, 3000);
    EXPECT_EQ(t.app->state.target.ADC_data->commandTimeout(), 30);
    EXPECT_TRUE(t.logHas("Z-Natažení constraint"));
    EXPECT_TRUE(t.logHas("K-Natažení constraint"));
}

TEST_F(Natahniconstraints, AFailedCaptureTravelsUpWithoutItsClosingLine) {
    t.server.failWith("REI_CONSTRAINTS_Data", 208, "Invalid object name");
    // Only the opening line is logged; the closing line and any message box are left out when the
    // capture fails.
    EXPECT_THROW(t.app->constraintCatalogue.Natahniconstraints(), ConstraintCaptureError);
    EXPECT_TRUE(t.logHas("Z-Natažení constraint"));
    EXPECT_FALSE(t.logHas("K-Natažení constraint"));
    EXPECT_TRUE(t.ui->messages.empty());
}

// The captured statements are compared with the shipped catalogue text for text, so the pieces
// that make them up are fixed.
TEST(CaptureStatement, HoldsTheFixedPiecesOfEveryKindInKindOrder) {
    // Each piece below is searched from where the previous one was found, so the pieces must
    // appear in the listed order.
    const std::string& text = ConstraintCatalogue::ADC_NatahniConstraints_Data();
    const std::vector<std::string> pieces{
        // indexes
        "TYP='IX',PORADI=0", "'CREATE '+case when I.status = 3 then 'UNIQUE' when (I.status & 16) <> 0 then 'clustered' else '' end",
        "+' INDEX '+I.name+' ON '+O1.name+'('+index_col(O1.name, I.indid, 1)",
        "+case when index_col(O1.name, I.indid, 16) > '' then ','+index_col(O1.name, I.indid, 16) else '' end+') ON [PRIMARY]'",
        "from sysindexes I with (nolock)", "left join sysobjects O1  with (nolock) on (I.id=O1.ID)",
        "I.indid > 0 and I.indid < 255 and INDEXPROPERTY(I.id, I.name, N'IsStatistics') = 0 and INDEXPROPERTY(I.id, "
        "I.name, N'IsHypothetical') = 0",
        "OBJECTPROPERTY(O.id, N'isConstraint') = 1", "O1.xtype = 'U'",
        // primary keys and unique constraints
        "TYP='U',PORADI=1", "+case when X.indid = 1 then ' PRIMARY KEY ' else ' UNIQUE ' end+case when X.indid = 1 then ' CLUSTERED ' else '' end"
        "+CHAR(13)+CHAR(10)+'        ('+index_col(I.TABLE_NAME, X.indid, 1)+isnull(','+index_col(I.TABLE_NAME, X.indid, 2),'')",
        "+isnull(','+index_col(I.TABLE_NAME, X.indid, 16),'')+CHAR(13)+CHAR(10)+'        ) ON [PRIMARY] '",
        "from INFORMATION_SCHEMA.constraint_table_usage I", "c.constid = Object_ID(I.Constraint_name)",
        "sysfilegroups", "O.ID  = X.ID", "c.status & ltrim(str(convert(int, 0x0f))) in (1,2)", "O.type = 'U'",
        // checks
        "TYP='Check',PORADI=2", "then NULL else 'ALTER  TABLE ['+OBJECT_NAME(C.ID)+'] ADD CONSTRAINT ['+OBJECT_NAME(T.ID)+'] CHECK '+t.text end",
        "from dbo.syscomments t  with (nolock), dbo.sysconstraints c with (nolock)", "t.id = c.constid",
        "c.status & 0x0f = 4", "t.colid = 1",
        // foreign keys
        "TYP='FK',PORADI=3", "' FOREIGN KEY '+CHAR(13)+CHAR(10)+'        ('+col_name(r.fkeyid, r.fkey1)+isnull(','+col_name(r.fkeyid, r.fkey2),'')",
        "+') REFERENCES '+object_name(r.rkeyid)+' ( '+col_name(r.rkeyid, r.rkey1)",
        "+isnull(','+col_name(r.rkeyid, r.rkey16),'')+') '",
        "+case when OBJECTPROPERTY( c.constid, N'CnstIsDeleteCascade')=1 then ' ON DELETE CASCADE ' else '' end"
        "+case when OBJECTPROPERTY( c.constid, N'CnstIsUpdateCascade')=1 then ' ON UPDATE CASCADE ' else '' end+' '",
        "left join sysconstraints c on (c.constid = Object_ID(I.Constraint_name))",
        "left join sysreferences r on r.constid = c.ConstID", "c.status & ltrim(str(convert(int, 0x0f))) in (3)",
        // defaults
        "SLOUPEC_DEFAULT=c.name,TYP='FK',PORADI=3",
        "' ADD CONSTRAINT '+object_name(c.cdefault)+' DEFAULT '+t.text+CHAR(13)+CHAR(10)+'            FOR '+c.name+' '",
        "from dbo.syscolumns c", "left outer join dbo.syscomments t on t.id = c.cdefault and t.colid = 1",
        "left outer join dbo.sysobjects o on o.id = c.id and not exists (select * from dbo.syscomments where id = "
        "c.cdefault and colid = 2)",
        "o.xtype = 'U' and c.cdefault is not null and OBJECTPROPERTY(c.cdefault, N'IsDefaultCnst') <> 0",
        "order by PORADI,NAZEV"};
    std::size_t from = 0;
    for (const auto& piece : pieces) {
        const auto found = text.find(piece, from);
        ASSERT_NE(found, std::string::npos) << piece;
        // from keeps the start of the found piece, not its end, so the next search may begin
        // inside it.
        from = found;
    }
    // Four UNION ALL join the five kinds: indexes, primary and unique keys, checks, foreign keys
    // and defaults.
    std::size_t unions = 0;
    for (auto p = text.find("UNION ALL"); p != std::string::npos; p = text.find("UNION ALL", p + 1)) ++unions;
    EXPECT_EQ(unions, 4u);
}

TEST(AdsDefault, FindsTheCapturedDefaultByTableAndColumnIgnoringCase) {
    test::TestApp t;
    // Defaults are captured with PORADI 3, like foreign keys, so the lookup also reads foreign key
    // rows; those rows have an empty SLOUPEC_DEFAULT and match no column.
    t.server.onQuery("select NAZEV,TABULKANAZEV,SLOUPEC_DEFAULT FROM REI_CONSTRAINTS_DATA where PORADI = 3",
                     rows({"NAZEV", "TABULKANAZEV", "SLOUPEC_DEFAULT"}, {{"FK_X", "T1", ""}, {"DF_A", "T1", "Nazev"}}));
    auto& catalogue = t.app->constraintCatalogue;
    EXPECT_EQ(catalogue.defaultConstraintName("T1", "Nazev"), "");   // closed
    // The lookup rows are read from ZDATA_INSTALC, not from the customer database.
    catalogue.openAds_Default();
    EXPECT_EQ(t.server.batches().back().database, "ZDATA_INSTALC");
    // Both table and column match ignoring case.
    EXPECT_EQ(catalogue.defaultConstraintName("t1", "NAZEV"), "DF_A");
    EXPECT_EQ(catalogue.defaultConstraintName("T1", "Jiny"), "");
    // After closing, every lookup returns an empty name again.
    catalogue.closeAds_Default();
    EXPECT_EQ(catalogue.defaultConstraintName("T1", "Nazev"), "");
}

}  // namespace
}  // namespace vz
