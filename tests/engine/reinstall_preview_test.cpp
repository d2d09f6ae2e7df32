#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include "engine/preview_world.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

// Whether a batch can change the database it is sent to: any statement that writes, defines,
// grants, ends sessions or backs up, unless it names a temporary object (#, ##) of tempdb.
bool changesDatabase(const std::string& sql) {
    std::string lower(sql);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::regex changing(
        R"(\b(insert\s+into|update|delete(\s+\w+)?\s+from|delete|drop\s+(table|view|procedure|function|trigger|index|database|constraint)|alter|create|truncate\s+table|merge|exec|execute|kill|backup|restore|grant|deny|revoke|into)\s+(\S+))");
    for (auto it = std::sregex_iterator(lower.begin(), lower.end(), changing); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[it->size() - 1].str();
        const bool temporary = target.find('#') != std::string::npos || target.rfind("tempdb", 0) == 0 ||
                               target.rfind("/*zdata_instalc..*/##", 0) == 0;
        if (!temporary) return true;
    }
    return false;
}

TEST(ChangesDatabase, TellsReadsAndTemporaryTablesFromChanges) {
    for (const char* read : {"select count_big(*) as n0 from [T1]", "select * into ##SloupceA from [Z]..rei_sloupce",
                             "if object_ID('tempdb..##sloupceA')<>0 drop table ##SloupceA", "delete ##SloupceA",
                             "insert into /*zData_instalC..*/##SloupceA (a) select 1"})
        EXPECT_FALSE(changesDatabase(read)) << read;
    for (const char* change : {"drop table [T1]", "ALTER TABLE [T1] drop column [A]", "delete FROM C0001 ",
                               "kill 55", "exec sp_MSdropconstraints 'T1'", "update T09VERZE set x=1",
                               "insert into C0001 (a) select 1"})
        EXPECT_TRUE(changesDatabase(change)) << change;
}

class ReinstallPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.app->log.sendErrorsToLogOnly(true);
        auto& s = t.app->state;
        s.FServer = "SRV";
        s.target.name = "FIRMA";
        s.FNAZEVINSTAL = "ZDATA_INSTALC";
        s.FBackupINI = true;
        test::scriptLossyDatabase(t.server);
        test::scriptInstallAndCustomer(t.server);
    }
    test::TestApp t;
};

TEST_F(ReinstallPreviewTest, ListsWhatTheRunWouldChangeWithTheRowsAndValuesAtStake) {
    const Preview p = t.app->preview.compute();

    ASSERT_EQ(p.droppedTables.size(), 1u);
    EXPECT_EQ(p.droppedTables[0].name, "Stara");
    EXPECT_EQ(p.droppedTables[0].rows, 12);
    // The dropped table's own columns are not listed again.
    ASSERT_EQ(p.droppedColumns.size(), 1u);
    EXPECT_EQ(p.droppedColumns[0].column, "Old");
    EXPECT_EQ(p.droppedColumns[0].values, 7);
    ASSERT_EQ(p.changedColumns.size(), 1u);
    EXPECT_EQ(p.changedColumns[0].before, "varchar(100)");
    EXPECT_EQ(p.changedColumns[0].after, "varchar(50)");
    EXPECT_EQ(p.changedColumns[0].lost, 3);
    ASSERT_EQ(p.rebuilds.size(), 1u);
    EXPECT_EQ(p.rebuilds[0].table, "T2");
    ASSERT_EQ(p.rebuilds[0].columns.size(), 1u);
    EXPECT_EQ(p.rebuilds[0].columns[0].nulls, 4);
    EXPECT_EQ(p.rebuilds[0].columns[0].defaultText, "''");
    EXPECT_EQ(p.addedTables, std::vector<std::string>{"Nova"});
    ASSERT_EQ(p.addedColumns.size(), 1u);   // Nova's own columns come with the table
    EXPECT_EQ(p.addedColumns[0].column, "Nova");
    ASSERT_EQ(p.refills.size(), 1u);
    EXPECT_EQ(p.refills[0].table, "C0001");
    EXPECT_TRUE(p.refills[0].deletes && p.refills[0].copies);
    const auto lost = p.lostObjects();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].name, "ip_Zakaznik");
    EXPECT_EQ(p.objects.size(), 3u);

    ASSERT_EQ(p.scripts.size(), 3u);
    EXPECT_EQ(p.levelNow, 140);
    EXPECT_TRUE(p.backup);
    EXPECT_EQ(p.lostRows(), 12);
    EXPECT_EQ(p.lostValues(), 10);
    EXPECT_TRUE(p.losesData());

    // One counting statement per table at stake, whatever the number of its columns.
    EXPECT_EQ(t.server.countContaining("count_big("), 2 + 1);   // Stara, T1, C0001's refill
    EXPECT_EQ(t.server.countContaining(" from [T1]"), 1);
    EXPECT_EQ(t.server.countContaining(" from [T2]"), 1);
}

TEST_F(ReinstallPreviewTest, NeverChangesTheCustomerDatabaseNorEndsASession) {
    t.app->preview.compute();
    int sentToCustomer = 0;
    for (const auto& b : t.server.batches()) {
        EXPECT_EQ(b.sql.find("kill"), std::string::npos) << b.sql;
        if (b.database != "FIRMA") continue;
        ++sentToCustomer;
        EXPECT_FALSE(changesDatabase(b.sql)) << b.sql;
    }
    EXPECT_GT(sentToCustomer, 5);
    EXPECT_TRUE(t.server.transactionEvents().empty());
    // The working table is gone at the end.
    const auto sent = t.server.sql();
    const auto lastUse = std::find_if(sent.rbegin(), sent.rend(),
                                      [](const std::string& sql) { return sql.find("##SloupceA") != std::string::npos; });
    ASSERT_NE(lastUse, sent.rend());
    EXPECT_EQ(*lastUse, "if object_ID('tempdb..##sloupceA')<>0 drop table ##SloupceA");
}

TEST(PreviewCounts, ThoseThatCannotBeReadMayHideALoss) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    t.app->state.target.name = "FIRMA";
    t.server.failWith("as n2 from [T1]", 8115, "Arithmetic overflow");
    test::scriptLossyDatabase(t.server);
    const Preview p = t.app->preview.computeDataLoss();
    EXPECT_EQ(p.droppedColumns[0].values, -1);
    EXPECT_EQ(p.changedColumns[0].lost, -1);
    EXPECT_EQ(p.unknownCounts(), 2);
    EXPECT_TRUE(p.losesData());
    EXPECT_TRUE(t.logHas("Náhled změn: počty tabulky T1 nelze zjistit: Arithmetic overflow"));
}

// The names of the tables, columns and objects a batch list drops or changes.
std::set<std::string> changedByRun(const std::vector<std::string>& sent) {
    std::set<std::string> out;
    static const std::regex dropTable(R"(^drop table \[([^#\]]+)\]$)");
    static const std::regex dropColumn(R"(^ALTER TABLE \[(\w+)\] drop column \[(\w+)\]$)");
    static const std::regex alterColumn(R"(ALTER TABLE \[(\w+)\] ALTER COLUMN \[(\w+)\])");
    static const std::regex dropObject(R"(^if Object_ID\(N'\w+'\)> 0  drop (?:procedure|VIEW|function|trigger) \[(\w+)\]$)");
    std::smatch m;
    std::set<std::string> copied;   // tables rebuilt through their copy
    for (const auto& sql : sent) {
        if (sql.rfind("CREATE TABLE [#R_", 0) == 0) copied.insert(sql.substr(17, sql.find(']') - 17));
        if (std::regex_search(sql, m, dropTable))
            out.insert((copied.count(m[1].str()) ? "rebuild " : "table ") + m[1].str());
        if (std::regex_search(sql, m, dropColumn)) out.insert("drop " + m[1].str() + "." + m[2].str());
        if (std::regex_search(sql, m, alterColumn)) out.insert("alter " + m[1].str() + "." + m[2].str());
        if (std::regex_search(sql, m, dropObject)) out.insert("object " + m[1].str());
    }
    return out;
}

TEST_F(ReinstallPreviewTest, AgreesWithWhatTheRunDropsAndChanges) {
    const Preview p = t.app->preview.compute();
    std::set<std::string> previewed;
    for (const auto& x : p.droppedTables) previewed.insert("table " + x.name);
    for (const auto& x : p.droppedColumns) previewed.insert("drop " + x.table + "." + x.column);
    for (const auto& x : p.changedColumns) previewed.insert("alter " + x.table + "." + x.column);
    for (const auto& x : p.objects) previewed.insert("object " + x.name);
    for (const auto& x : p.rebuilds) previewed.insert("rebuild " + x.table);

    t.server.clear();
    t.app->objects.TvorbaVsechObjektu();
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_EQ(previewed, changedByRun(t.server.sql()));
    // The tables and columns it lists as added are the run's too.
    EXPECT_EQ(t.server.countContaining("CREATE TABLE [Nova]"), 1);
    EXPECT_EQ(t.server.countContaining("ALTER TABLE [T1] ADD [Nova]"), 1);
    EXPECT_EQ(t.server.countContaining("ALTER TABLE [Nova] ADD"), 0);
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// The guard before a database's first change: the data at stake always goes to the log; with
// ZTRATADAT=STOP the database is left alone and the operator reads why.
TEST(PreviewGuard, LogsTheLossesAndWithStopLeavesTheDatabaseAlone) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        test::TestApp r;
        r.app->log.sendErrorsToLogOnly(true);
        r.writeIni(stop ? "[SQL]\nZTRATADAT= stop \n" : "[SQL]\nZTRATADAT=\n");
        auto& s = r.app->state;
        s.FServer = "SRV";
        s.target.name = "FIRMA";
        s.FNAZEVINSTAL = "ZDATA_INSTALC";
        s.FBackupINI = false;
        test::scriptLossyDatabase(r.server);
        test::scriptInstallAndCustomer(r.server);

        const Outcome outcome = r.app->reinstallRun.VlastniInstalace();

        const auto lines = r.logLines();
        const auto loss = std::find(lines.begin(), lines.end(), "Zrušená tabulka Stara: řádků 12");
        ASSERT_NE(loss, lines.end());
        const auto start = std::find(lines.begin(), lines.end(), "  Začátek instalace databáze FIRMA");
        if (!stop) {
            EXPECT_TRUE(outcome.isDone());
            EXPECT_LT(loss, start);
            EXPECT_TRUE(r.ui->messages.empty());
            continue;
        }
        EXPECT_TRUE(outcome.isSkipped());
        EXPECT_EQ(outcome.exitStatus(), ExitDataLoss);
        EXPECT_EQ(start, lines.end());
        for (const auto& b : r.server.batches()) {
            if (b.database == "FIRMA" || b.database == "master") {
                EXPECT_FALSE(changesDatabase(b.sql)) << b.sql;
            }
        }
        ASSERT_EQ(r.ui->messages.size(), 1u);
        EXPECT_EQ(r.ui->messages[0].text,
                  "Databáze FIRMA by ztratila data, nereinstaluje se (ZTRATADAT=STOP):\r\n"
                  "Zrušená tabulka Stara: řádků 12\r\nZrušený sloupec T1.Old: hodnot 7\r\n"
                  "Změněný sloupec T1.Nazev (varchar(100) na varchar(50)): hodnot, které se nevejdou, 3");
    }
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// With an empty catalogue the run stops before any change: the preview lists nothing as lost.
TEST(PreviewOfAnEmptyCatalogue, ListsNothingSinceTheRunWouldStop) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    t.app->state.target.name = "FIRMA";
    t.server.onQuery("EXISTS(SELECT 1 FROM REI_SLOUPCE)", test::rows({"prazdna"}, {{1}}));
    test::scriptLossyDatabase(t.server);
    const Preview p = t.app->preview.computeDataLoss();
    EXPECT_EQ(p.emptyCatalogue, "REI_SLOUPCE");
    EXPECT_TRUE(p.droppedTables.empty());
    EXPECT_FALSE(p.losesData());
    EXPECT_EQ(t.server.countContaining("sysobjects"), 0);
}

}  // namespace
}  // namespace vz
