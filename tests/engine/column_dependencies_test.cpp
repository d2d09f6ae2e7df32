#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "engine/catalogue_rows.h"
#include "engine/run_server.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::column;
using test::rows;
using Batch = test::FakeServer::Batch;
using Response = test::FakeServer::Response;

Response serverError(long number, const std::string& message) {
    Response r;
    r.failure = Response::Failure::Provider;
    r.nativeError = number;
    r.message = message;
    return r;
}

// Column A of T1 as SQL Server keeps it: a user statistic on it, an index that includes it, a
// filtered index that tests it, a persisted computed column and a schema-bound view that use it.
// The server refuses to alter or drop A while any of them stands (ALTER TABLE (Transact-SQL);
// Database engine errors 5074 and 4922), and refuses to make one of them twice.
class DependentObjects {
public:
    // Rules a test adds before these come first.
    void installOn(test::FakeServer& server) {
        auto state = state_;
        server.onQuery("from sys.objects o join sys.sql_modules m",
                       rows({"name", "schema_name", "type", "definition", "indexed"},
                            {{"v_A", "dbo", "V ", "CREATE VIEW dbo.v_A WITH SCHEMABINDING AS SELECT A FROM dbo.T1", 0}}));
        server.onQuery("from sys.indexes i join sys.index_columns ic",
                       rows({"name", "is_unique", "type_desc", "filter_definition", "column_name", "is_included_column",
                             "is_descending_key"},
                            {{"IX_B", true, "NONCLUSTERED", db::Value(), "B", false, true},
                             {"IX_B", true, "NONCLUSTERED", db::Value(), "A", true, false},
                             {"IX_F", false, "NONCLUSTERED", "([A]>(0))", "B", false, false}}));
        server.onQuery("from sys.stats s join sys.stats_columns sc",
                       rows({"name", "filter_definition", "no_recompute", "column_name"},
                            {{"ST_A", db::Value(), true, "A"}, {"ST_A", db::Value(), true, "B"}}));
        server.onQuery("from sys.computed_columns cc",
                       rows({"name", "definition", "is_persisted"}, {{"Dvojnasobek", "([A]*(2))", true}}));
        server.on([state](const Batch& b) -> std::optional<Response> {
            std::lock_guard lock(state->mutex);
            for (const auto& [drop, name] : kDrops)
                if (b.sql == drop) {
                    if (!state->standing.erase(name)) return serverError(3701, "Cannot drop '" + name + "'.");
                    return Response{};
                }
            for (const auto& [create, name] : kCreates)
                if (b.sql.rfind(create, 0) == 0) {
                    if (!state->standing.insert(name).second)
                        return serverError(2714, "There is already an object named '" + name + "' in the database.");
                    state->created.push_back(b.sql);
                    return Response{};
                }
            const bool alters = b.sql.find("ALTER TABLE [T1] ALTER COLUMN [A]") != std::string::npos;
            const bool drops = b.sql.find("ALTER TABLE [T1] drop column [A]") != std::string::npos;
            if ((alters || drops) && !state->standing.empty())
                return serverError(5074, "The object '" + *state->standing.begin() +
                                             "' is dependent on column 'A'.\nALTER TABLE " +
                                             (alters ? "ALTER" : "DROP") +
                                             " COLUMN A failed because one or more objects access this column.");
            return std::nullopt;
        });
    }
    std::set<std::string> standing() const { return state_->standing; }
    std::vector<std::string> created() const { return state_->created; }

    static inline const std::vector<std::pair<std::string, std::string>> kDrops = {
        {"DROP VIEW [dbo].[v_A]", "v_A"},
        {"DROP INDEX [IX_B] ON [T1]", "IX_B"},
        {"DROP INDEX [IX_F] ON [T1]", "IX_F"},
        {"DROP STATISTICS [T1].[ST_A]", "ST_A"},
        {"ALTER TABLE [T1] DROP COLUMN [Dvojnasobek]", "Dvojnasobek"}};
    static inline const std::vector<std::pair<std::string, std::string>> kCreates = {
        {"CREATE VIEW dbo.v_A", "v_A"},
        {"CREATE UNIQUE NONCLUSTERED INDEX [IX_B]", "IX_B"},
        {"CREATE NONCLUSTERED INDEX [IX_F]", "IX_F"},
        {"CREATE STATISTICS [ST_A]", "ST_A"},
        {"ALTER TABLE [T1] ADD [Dvojnasobek]", "Dvojnasobek"}};

private:
    struct State {
        std::mutex mutex;
        std::set<std::string> standing{"v_A", "IX_B", "IX_F", "ST_A", "Dvojnasobek"};
        std::vector<std::string> created;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class ColumnChangeDependencies : public ::testing::Test {
protected:
    void SetUp() override {
        t.app->log.sendErrorsToLogOnly(true);
        t.app->state.target.name = "FIRMA";
        t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC";
        t.server.onQuery("select * from REI_SLOUPCE order by TABLE_ID,COL_ID",
                         test::catalogueRows({column("T1", "A", "bigint"), column("T1", "B", "int")}));
    }
    int at(const std::string& fragment) const {
        const auto all = t.server.sql();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].find(fragment) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    test::TestApp t;
    DependentObjects objects;
};

TEST_F(ColumnChangeDependencies, AreClearedBeforeAnAlteredColumnAndMadeAgainAfterIt) {
    t.server.onQuery("select S.TableName,S.COL_NAME",
                     rows({"TableName", "COL_NAME", "COL_TYPENAME_OLD", "COL_TYPENAME", "COL_LEN_Old", "COL_PREC_Old",
                           "COL_SCALE_Old", "COL_TYPENAME", "COL_LEN", "COL_PREC", "COL_SCALE"},
                          {{"T1", "A", "bigint", "int", 8, 19, 0, "int", 4, 10, 0}}));
    objects.installOn(t.server);
    t.app->tableReconciliation.kontrolaTab();

    EXPECT_FALSE(t.app->state.FBylaChyba);
    EXPECT_GE(at("ALTER TABLE [T1] ALTER COLUMN [A] bigint"), 0);
    EXPECT_EQ(objects.standing(), (std::set<std::string>{"v_A", "IX_B", "IX_F", "ST_A", "Dvojnasobek"}));
    // Made again in the reverse order of their removal: the view last, over the computed column.
    const std::vector<std::string> created = {
        "ALTER TABLE [T1] ADD [Dvojnasobek] AS ([A]*(2)) PERSISTED",
        "CREATE STATISTICS [ST_A] ON [T1] ([A],[B]) WITH NORECOMPUTE",
        "CREATE NONCLUSTERED INDEX [IX_F] ON [T1] ([B] ASC) WHERE ([A]>(0))",
        "CREATE UNIQUE NONCLUSTERED INDEX [IX_B] ON [T1] ([B] DESC) INCLUDE ([A])",
        "CREATE VIEW dbo.v_A WITH SCHEMABINDING AS SELECT A FROM dbo.T1"};
    EXPECT_EQ(objects.created(), created);
    EXPECT_LT(at("ALTER COLUMN [A]"), at("ALTER TABLE [T1] ADD [Dvojnasobek]"));
    for (const char* line : {"Ruším závislost tabulky T1: objekt v_A", "Ruším závislost tabulky T1: statistika ST_A",
                             "Obnovuji závislost tabulky T1: počítaný sloupec Dvojnasobek",
                             "Obnovuji závislost tabulky T1: index IX_F"})
        EXPECT_TRUE(t.logHas(line)) << line;
}

TEST_F(ColumnChangeDependencies, ADependencyThatCannotBeReadLeavesTheColumnAsItIs) {
    t.server.onQuery("select S.TableName,S.COL_NAME",
                     rows({"TableName", "COL_NAME", "COL_TYPENAME_OLD", "COL_TYPENAME", "COL_LEN_Old", "COL_PREC_Old",
                           "COL_SCALE_Old", "COL_TYPENAME", "COL_LEN", "COL_PREC", "COL_SCALE"},
                          {{"T1", "A", "bigint", "int", 8, 19, 0, "int", 4, 10, 0}}));
    t.server.failWith("from sys.stats s join sys.stats_columns sc", 1205, "Transaction (Process ID 52) was deadlocked");
    objects.installOn(t.server);
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_EQ(at("ALTER COLUMN [A]"), -1);
    EXPECT_EQ(at("DROP VIEW"), -1);
    EXPECT_EQ(objects.standing().size(), 5u);
}

TEST_F(ColumnChangeDependencies, ADroppedColumnTakesWhatUsesItOnlyWhenNothingMustComeBack) {
    // A goes; the view and the computed column that use it cannot come back: the drop is refused.
    t.server.onQuery("select TableName,Table_ID,Col_name,Col_ID from [FIRMA]..##SloupceA",
                     rows({"TableName", "Table_ID", "Col_name", "Col_ID"}, {{"T1", 1, "A", 1}}));
    objects.installOn(t.server);
    t.app->tableReconciliation.kontrolaTab();
    EXPECT_EQ(at("ALTER TABLE [T1] drop column [A]"), -1);
    EXPECT_EQ(objects.standing().size(), 5u);
    EXPECT_TRUE(t.app->state.FBylaChyba);
}

TEST(ColumnChangeRefusal, IsFoundByThePreviewAndStopsTheRunBeforeTheDatabasesFirstChange) {
    test::RunServer r;
    r.t.app->log.sendErrorsToLogOnly(true);
    r.t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC";
    r.t.server.onQuery("select * from REI_SLOUPCE order by TABLE_ID,COL_ID",
                       test::catalogueRows({column("T1", "A", "bigint")}));
    r.t.server.onQuery("select S.TableName,S.COL_NAME",
                       rows({"TableName", "COL_NAME", "COL_TYPENAME_OLD", "COL_TYPENAME", "COL_LEN_Old", "COL_PREC_Old",
                             "COL_SCALE_Old", "COL_TYPENAME", "COL_LEN", "COL_PREC", "COL_SCALE"},
                            {{"T1", "A", "bigint", "int", 8, 19, 0, "int", 4, 10, 0}}));
    // The view's text is encrypted: sys.sql_modules gives no definition.
    r.t.server.onQuery("from sys.objects o join sys.sql_modules m",
                       rows({"name", "schema_name", "type", "definition", "indexed"}, {{"v_A", "dbo", "V ", db::Value(), 0}}));
    r.t.app->state.target.name = "DB1";
    const Outcome outcome = r.run().VlastniInstalace();

    EXPECT_TRUE(outcome.isSkipped());
    EXPECT_EQ(outcome.cause, Outcome::Cause::Error);
    EXPECT_TRUE(r.t.logHas("Sloupec A tabulky T1 nelze změnit: objekt v_A nelze znovu vytvořit, jeho text je zašifrovaný"));
    for (const char* change : {"ALTER DATABASE", "##OBJECT", "BACKUP", "DROP VIEW", "ALTER COLUMN"})
        EXPECT_EQ(r.t.server.countContaining(change), 0) << change;
}

}  // namespace
}  // namespace vz
