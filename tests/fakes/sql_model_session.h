#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/sql_model.h"
#include "fakes/sql_model_query.h"
#include "fakes/sql_model_types.h"

namespace vz::test {

// One connection's session: its database, transaction, #temp tables and settings.
struct SqlModel::Session {
    int id = 0;                          // @@SPID
    std::string database;
    int tranCount = 0;
    std::optional<model::ServerState> snapshot;        // the server at BEGIN TRAN
    std::optional<model::Named<model::ModelTable>> tempsSnapshot;
    model::Named<model::ModelTable> temps;             // #tables: this session's only
    std::string identityInsert;                        // "database.table" with IDENTITY_INSERT ON
    std::vector<std::string> createdGlobals;           // ##tables dropped when the session ends
};

namespace model {

// The server, the session and the version, for the statements of one batch.
struct Context {
    ServerState& state;
    SqlModel::Session& session;
    int major;
    std::vector<int> levels;   // the version's compatibility levels, highest first

    ModelDatabase& database(const std::string& name = {});   // 911 when absent; empty: current
    // The table a name means (#temp of this session, ##global, db..table); null when none.
    ModelTable* findTable(const Token& name);
    ModelTable& table(const Token& name);   // 208 when absent
    // Where a table of this name goes (its owner map) and its object name.
    Named<ModelTable>& tableHome(const Token& name);
    std::string databaseOf(const Token& name) const;   // "tempdb" for temp tables
    std::string qualified(const Token& name) const;    // "FIRMA.dbo.T" as messages name it
    bool verboseTruncation(const Token& name);
    int newObjectId() { return state.nextObjectId++; }
    // Whether an object of this name exists in the database (tables, constraints, modules).
    bool objectExists(ModelDatabase& db, const std::string& name) const;
};

// The rows of a table as a query sees them: computed columns evaluated, types kept.
Relation tableRelation(Context& ctx, const ModelTable& table, QueryHost& host);
// A catalogue view (sysobjects, sys.columns, INFORMATION_SCHEMA...) of the database the name
// means; nullopt when the name is none.
std::optional<Relation> catalogueView(Context& ctx, const Token& name);
// A function of the server over its state (object_id, COLUMNPROPERTY, ...); nullopt when none.
std::optional<db::Value> catalogueFunction(Context& ctx, const std::string& name, const std::vector<db::Value>& args);

// The default text as the server keeps it: "0" gives "((0))", "''" gives "('')".
std::string keptDefinition(const std::string& expression);
// The value of a kept default for a new row.
db::Value defaultValue(const std::string& definition, QueryHost& host);

}  // namespace model

}  // namespace vz::test
