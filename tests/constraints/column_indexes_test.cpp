/*
 * Tests for ColumnIndexes. openADS_Index runs a query that fills #SEZNAMINDEXU with one row per
 * key column of each index, then loads that list. ZrusIndexNaSloupcich then drops every listed
 * index of a table that has the given column among its keys. Table and column names match ignoring
 * case, and each index is dropped at most once per database, since a failed drop is remembered
 * like a successful one. forgetDroppedIndexes clears that memory for the next database, and names
 * taken from the list are bracket-quoted with any ] doubled.
 */
#include <gtest/gtest.h>

#include "constraints/column_indexes.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::rows;

class ZrusIndexNaSloupcich : public ::testing::Test {
protected:
    // The list gives T1 the indexes IX_AB on A and B and IX_A on A, and gives T2 IX_Jina on A;
    // clearing afterwards leaves only the drops in the recorded SQL.
    void SetUp() override {
        t.server.onQuery("SELECT * from #SEZNAMINDEXU",
                         rows({"idcol", "NAZEV", "TABULKANAZEV", "PORADI", "SLOUPEC"},
                              {{1, "IX_AB", "T1", 1, "A"},
                               {2, "IX_A", "T1", 1, "A"},
                               {3, "IX_AB", "T1", 2, "B"},
                               {4, "IX_Jina", "T2", 1, "A"}}));
        t.app->columnIndexes.openADS_Index();
        t.server.clear();
    }
    int indexLines() const {
        int n = 0;
        for (const auto& line : t.logLines()) n += line.rfind("Ruším index ", 0) == 0;
        return n;
    }
    test::TestApp t;
    ColumnIndexes& indexes = t.app->columnIndexes;
};

TEST_F(ZrusIndexNaSloupcich, DropsACompositeIndexOnceForTheDatabase) {
    indexes.ZrusIndexNaSloupcich("T1", "a");
    // Column a matches A ignoring case, so both T1 indexes that hold it are dropped, IX_A first.
    EXPECT_EQ(t.server.sql(), (std::vector<std::string>{"drop index [T1].[IX_A]", "drop index [T1].[IX_AB]"}));
    // B belongs only to IX_AB, which is already dropped, and Zadny belongs to no index, so neither
    // of these calls sends SQL.
    indexes.ZrusIndexNaSloupcich("T1", "B");
    indexes.ZrusIndexNaSloupcich("T1", "Zadny");
    EXPECT_EQ(t.server.sql().size(), 2u);
    // A Ruším index line is logged only for a drop that is sent.
    EXPECT_EQ(indexLines(), 2);
    EXPECT_EQ(indexes.droppedIndexes(), (std::vector<std::string>{"T1.IX_A", "T1.IX_AB"}));
}

TEST_F(ZrusIndexNaSloupcich, KnowsDroppedIndexesIgnoringCaseAndForgetsThemForTheNextDatabase) {
    t.app->log.sendErrorsToLogOnly(true);
    // IX_AB dropped under another spelling of its table; the list loaded again for the database.
    indexes.ZrusIndexNaSloupcich("t1", "b");
    // Reloading the list keeps the drops made so far, so only IX_A is left to drop for column A.
    indexes.openADS_Index();
    t.server.clear();
    t.server.failWith("drop index [T1].[IX_A]", 3701, "Cannot drop the index");
    indexes.ZrusIndexNaSloupcich("T1", "A");
    EXPECT_EQ(t.server.sql(), std::vector<std::string>{"drop index [T1].[IX_A]"});
    // A failed drop is not tried again.
    indexes.ZrusIndexNaSloupcich("T1", "A");
    EXPECT_EQ(t.server.sql().size(), 1u);

    // Once the dropped set is forgotten and the list reloaded, T2's index can be dropped.
    indexes.forgetDroppedIndexes();
    indexes.openADS_Index();
    indexes.ZrusIndexNaSloupcich("T2", "A");
    EXPECT_EQ(t.server.sql().back(), "drop index [T2].[IX_Jina]");
}

TEST(ZrusIndexNaSloupcichNames, QuotesNamesFromTheCustomerDatabase) {
    test::TestApp t;
    t.server.onQuery("SELECT * from #SEZNAMINDEXU",
                     rows({"NAZEV", "TABULKANAZEV", "PORADI", "SLOUPEC"}, {{"IX]x", "T]1", 1, "A"}}));
    t.app->columnIndexes.openADS_Index();
    t.app->columnIndexes.ZrusIndexNaSloupcich("T]1", "A");
    // Both names keep their brackets, with each closing bracket doubled inside.
    EXPECT_EQ(t.server.sql().back(), "drop index [T]]1].[IX]]x]");
}

TEST(AdsIndex, ListsTheKeyColumnsOfThePlainIndexesWithItsOwnTimeOut) {
    test::TestApp t;
    int timeoutSeen = 0;
    t.server.on([&](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
        // Records the command timeout in force while the list query runs.
        if (b.sql.find("#SEZNAMINDEXU") != std::string::npos) timeoutSeen = t.app->state.target.ADC_data->commandTimeout();
        return std::nullopt;
    });
    t.app->columnIndexes.openADS_Index();
    EXPECT_EQ(timeoutSeen, 3000);
    EXPECT_EQ(t.server.batches().back().database, "FIRMA");
    // The query first drops any earlier #SEZNAMINDEXU, numbers its rows into idcol with IDENTITY,
    // reads key columns up to position 16, and ends by selecting the table.
    const std::string& text = ColumnIndexes::indexListQuery();
    EXPECT_EQ(text.rfind("if OBJECT_ID('TEMPDB..#SEZNAMINDEXU') is not null \r\n   drop TABLE #SEZNAMINDEXU", 0), 0u);
    EXPECT_NE(text.find("vysledek(NAZEV,TABULKANAZEV,ID,indid)"), std::string::npos);
    EXPECT_NE(text.find("SELECT IDENTITY( int ) AS idcol,*  INTO #SEZNAMINDEXU"), std::string::npos);
    EXPECT_NE(text.find("select NAZEV,TABULKANAZEV,PORADI=16,SLOUPEC=index_col(Object_Name(I.id), indid, 16) from "
                        "Vysledek I where index_col(Object_Name(I.id), indid, 16) is not null\r\n) as a"),
              std::string::npos);
    const std::string last = "\r\nSELECT * from #SEZNAMINDEXU";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

}  // namespace
}  // namespace vz
