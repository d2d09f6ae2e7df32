/*
 * Simulates a database in which the function fn_Cena has four dependents, and checks that a
 * reinstallation run handles them in order. BoundToFunction holds the simulated state: which
 * dependents still stand, whether the function exists, and which creations succeeded.
 * boundFunctionServer applies each batch to that state the way the server would, refusing a drop
 * or a create that comes in the wrong order. The test drives TvorbaVsechObjektu and then
 * createObjects. It then checks that the dependents were dropped before the function and that all
 * of them except v_Listed came back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "engine/programmable_objects.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::rows;
using Batch = test::FakeServer::Batch;
using Response = test::FakeServer::Response;

// The function fn_Cena is dropped by the reinstallation; a persisted computed column and a check
// constraint of T1 call it, the customer's kept view v_Kept and the listed view v_Listed are
// bound to it. SQL Server refuses DROP FUNCTION while any of them stands (DROP FUNCTION
// (Transact-SQL); Database engine errors 3000-3999: 3729).
struct BoundToFunction {
    // boundFunctionServer locks this around every read and change of the world, so batches
    // arriving from the server handler never see a half-updated state.
    std::mutex mutex;
    // Names of the dependents still present. While this set is non-empty, the function cannot be
    // dropped.
    std::set<std::string> standing{"Cena", "CK_T1", "v_Kept", "v_Listed"};
    // Cleared only by a successful function drop and set again by its creation. While it is false,
    // creating any dependent fails.
    bool functionExists = true;
    // The full SQL of each successful creation, in the order it arrived. The test compares this
    // text, including its definition, against the expected statements.
    std::vector<std::string> created;
};

// Answers only the batches it recognises and returns std::nullopt for any other batch. A drop is
// matched by exact text, while creations are matched by prefix, because their definition follows.
std::optional<Response> boundFunctionServer(const std::shared_ptr<BoundToFunction>& world, const Batch& b) {
    // A drop removes the name from standing even if it is already gone, so repeating a drop
    // succeeds.
    static const std::vector<std::pair<std::string, std::string>> drops = {
        {"ALTER TABLE [dbo].[T1] DROP COLUMN [Cena]", "Cena"},
        {"ALTER TABLE [dbo].[T1] DROP CONSTRAINT [CK_T1]", "CK_T1"},
        {"DROP VIEW [dbo].[v_Kept]", "v_Kept"},
        {"DROP VIEW [dbo].[v_Listed]", "v_Listed"}};
    // These prefixes stop before the definition, so a computed column, a constraint or a view with
    // any body counts as a creation of that name. v_Listed has no entry here, so its creation is
    // never recorded in the world.
    static const std::vector<std::pair<std::string, std::string>> creates = {
        {"ALTER TABLE [dbo].[T1] ADD [Cena] AS", "Cena"},
        {"ALTER TABLE [dbo].[T1] ADD CONSTRAINT [CK_T1] CHECK", "CK_T1"},
        {"CREATE VIEW dbo.v_Kept", "v_Kept"}};
    // A single lock spans the whole lookup, so one batch both tests and changes the state
    // atomically.
    std::lock_guard lock(world->mutex);
    for (const auto& [drop, name] : drops)
        if (b.sql == drop) {
            world->standing.erase(name);
            return Response{};
        }
    for (const auto& [create, name] : creates)
        if (b.sql.rfind(create, 0) == 0) {
            // This reproduces error 4121 for a dependent that references a function that no longer
            // exists.
            if (!world->functionExists) {
                Response r;
                r.failure = Response::Failure::Provider;
                r.nativeError = 4121;
                r.message = "Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.fn_Cena\", "
                            "or the name is ambiguous.";
                return r;
            }
            world->standing.insert(name);
            world->created.push_back(b.sql);
            return Response{};
        }
    // The match is a substring of lower-case text, so it depends on how the engine spells its drop
    // batch.
    if (b.sql.find("drop function [fn_Cena]") != std::string::npos) {
        // The message names the first standing name in std::set order. With all four standing that
        // is "CK_T1", because 'K' sorts before 'e' in "Cena".
        if (!world->standing.empty()) {
            Response r;
            r.failure = Response::Failure::Provider;
            r.nativeError = 3729;
            r.message = "Cannot DROP FUNCTION 'dbo.fn_Cena' because it is being referenced by object '" +
                        *world->standing.begin() + "'.";
            return r;
        }
        // The function drop succeeds only once every dependent has been removed.
        world->functionExists = false;
        return Response{};
    }
    // This matches the script text from REI_INSTALSCRIPT below, which begins with exactly this
    // prefix.
    if (b.sql.rfind("create function fn_Cena", 0) == 0) {
        world->functionExists = true;
        return Response{};
    }
    return std::nullopt;
}

TEST(FunctionDependents, AreRemovedBeforeTheFunctionIsDroppedAndComeBackAfterItIsCreated) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    t.app->state.target.name = "FIRMA";
    t.server.onQuery("from sys.databases", rows({"compatibility_level"}, {{140}}));
    t.server.onQuery("select max(verze) from T09Verze", rows({"v"}, {{0}}));
    for (const char* table : {"Rei_UpdatePred", "Rei_UpdateKonec"})
        t.server.onQuery(table, rows({"VERZE", "PORADI", "SQLDATABAZEVERZE", "SQLText", "ZMENAVERZE"}, {}));
    // The reinstallation's object list holds fn_Cena and v_Listed. Its NULL trideni is part of the
    // row data that the engine reads.
    t.server.onQuery("select * from ##Object order by trideni,ID",
                     rows({"Name", "text", "textCreate", "textAlter", "trideni", "ID", "TYPOBJEKTU"},
                          {{"fn_Cena", "", "", "", nullptr, 7, "FN"}, {"v_Listed", "", "", "", 1, 9, "V "}}));
    // The four dependent rows. Only v_Listed has in_list 1, and only the computed column Cena has
    // is_persisted true.
    t.server.onQuery("from sys.computed_columns cc join sys.tables t",
                     rows({"kind", "schema_name", "table_name", "name", "definition", "column_name", "is_persisted",
                           "in_list", "object_type"},
                          {{"M", "dbo", db::Value(), "v_Listed", "CREATE VIEW dbo.v_Listed WITH SCHEMABINDING AS SELECT 1 x", db::Value(), false, 1, "V "},
                           {"M", "dbo", db::Value(), "v_Kept", "CREATE VIEW dbo.v_Kept WITH SCHEMABINDING AS SELECT dbo.fn_Cena(1) x", db::Value(), false, 0, "V "},
                           {"K", "dbo", "T1", "CK_T1", "([dbo].[fn_Cena]([A])>(0))", db::Value(), false, 0, "C "},
                           {"C", "dbo", "T1", "Cena", "([dbo].[fn_Cena]([A]))", db::Value(), true, 0, "U "}}));
    t.server.onQuery("from REI_INSTALSCRIPT",
                     rows({"REI_INSTALSCRIPT_ID", "IPROCEDURE", "ITRIGER", "ICONSTRAINTS", "IVIEW", "ISYNONYMS"},
                          {{1, "create function fn_Cena(@a int) returns int with schemabinding as begin return @a end\r\nGO\r\n",
                            "", "", "", ""}}));
    // The handler lambda keeps the world alive through a shared_ptr, and the test reads the same
    // object afterwards.
    auto world = std::make_shared<BoundToFunction>();
    t.server.on([world](const Batch& b) { return boundFunctionServer(world, b); });

    t.app->objects.TvorbaVsechObjektu();
    // The function must be gone after this phase. If any dependent still stood, the drop would
    // have been refused with 3729.
    EXPECT_FALSE(world->functionExists);
    EXPECT_FALSE(t.app->state.FBylaChyba);
    t.app->objects.createObjects();

    EXPECT_FALSE(t.app->state.FBylaChyba);
    EXPECT_EQ(world->standing, (std::set<std::string>{"Cena", "CK_T1", "v_Kept"}));   // v_Listed: the view script's
    // The computed column comes back with PERSISTED appended, because its row had is_persisted
    // true. The check constraint is recreated from its definition, and v_Kept from its full CREATE
    // VIEW text.
    EXPECT_EQ(world->created, (std::vector<std::string>{
                                  "ALTER TABLE [dbo].[T1] ADD [Cena] AS ([dbo].[fn_Cena]([A])) PERSISTED",
                                  "ALTER TABLE [dbo].[T1] ADD CONSTRAINT [CK_T1] CHECK ([dbo].[fn_Cena]([A])>(0))",
                                  "CREATE VIEW dbo.v_Kept WITH SCHEMABINDING AS SELECT dbo.fn_Cena(1) x"}));
    EXPECT_TRUE(t.logHas("Ruším závislost funkce: počítaný sloupec Cena (T1)"));
    EXPECT_TRUE(t.logHas("Obnovuji závislost funkce: objekt v_Kept (dbo)"));
}

}  // namespace
}  // namespace vz
