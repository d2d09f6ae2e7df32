#pragma once
#include <functional>
#include <string>
#include <vector>

#include "fakes/sql_model_session.h"

namespace vz::test::model {

// One batch: parsed whole first (a syntax error runs nothing, as on the server), then run
// statement by statement. A statement's error ends that statement; a conversion or syntax
// error ends the batch.
class BatchRun : public QueryHost {
public:
    using Action = std::function<void()>;

    explicit BatchRun(Context& ctx) : ctx_(ctx) {}

    SqlModel::Outcome run(const std::string& sql);

    // QueryHost
    Relation scan(const Token& name) override;
    std::optional<db::Value> call(const std::string& function, const std::vector<db::Value>& args) override;
    db::Value variable(const std::string& name) override;
    void assign(const std::string& name, const db::Value& value) override;

private:
    std::vector<Action> parseAll(Cursor& c);
    Action statement(Cursor& c);
    Action block(Cursor& c);   // a statement, BEGIN ... END or BEGIN TRY ... END CATCH
    Action tryCatch(Cursor& c);
    Action rethrow(Cursor& c);
    std::vector<Action> statementsUntilEnd(Cursor& c, const char* closing);
    void runAll(const std::vector<Action>& actions);

    // Control of flow, variables and transactions.
    Action declare(Cursor& c);
    Action ifStatement(Cursor& c);
    Action print(Cursor& c);
    Action execute(Cursor& c);
    Action setStatement(Cursor& c);
    Action transaction(Cursor& c);
    Action use(Cursor& c);
    Action select(Cursor& c);

    // Tables (sql_model_tables.cpp).
    Action createTable(Cursor& c);
    Action alterTable(Cursor& c);
    Action dropTable(Cursor& c);
    Action createIndex(Cursor& c);
    Action dropIndex(Cursor& c);
    Action createStatistics(Cursor& c);
    Action dropStatistics(Cursor& c);
    Action systemProcedure(const Token& name, Cursor& c);

    // Rows (sql_model_rows.cpp).
    Action insert(Cursor& c);
    Action deleteRows(Cursor& c);
    Action update(Cursor& c);

    // Programmable objects and databases (sql_model_objects.cpp).
    Action createModule(Cursor& c, std::size_t start);
    Action dropModule(Cursor& c);
    Action alterDatabase(Cursor& c);

    void result(Relation r);
    // A select's answer: a result set, a new table (SELECT INTO) or variables (already set).
    void finishSelect(const SelectQuery& q, Relation r);

    Context& ctx_;
    Named<db::Value> variables_;
    Named<Relation> ctes_;
    Named<SqlType> variableTypes_;
    std::vector<db::ResultSet> results_;
    std::vector<Refusal> refusals_;
    std::int64_t identityCounter_ = 0;   // IDENTITY(int) of a SELECT INTO
    std::int64_t lastError_ = 0;         // @@ERROR: the number of the last statement's error
    int tryDepth_ = 0;                   // TRY blocks being run: their errors go to CATCH
    std::vector<Refusal> caughtError_;   // the error of the CATCH block being run
    const std::vector<Token>* tokens_ = nullptr;
};

// Statement-level helpers shared by the statement files.
void requireStatementEnd(Cursor& c);
bool startsStatement(const Token& t);
ModelColumn parseColumnDefinition(Cursor& c, bool alterColumn, std::optional<std::pair<std::string, ExprPtr>>& inlineDefault);

}  // namespace vz::test::model
