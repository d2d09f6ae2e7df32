#pragma once
#include <string>

#include "engine/column_dependencies.h"
#include "engine/preview.h"
#include "engine/schema_differences.h"

namespace vz {

struct RunState;
class Log;
class SqlHelpers;
class StatementRunner;
class ColumnDefinitions;
class TemplateTables;
class ScriptRunner;
class CompatibilityLevel;
class Backup;

// Finds what a reinstallation of the database on `ADC_data` (the target) would change,
// with the install database on `ADC_INSTAL`, by the same catalogue queries and decisions the
// run uses. It only reads the customer database; its one working table is the run's own
// `##SloupceA` in tempdb, dropped again at the end.
class ReinstallPreview {
public:
    struct Parts {
        ColumnDefinitions& definitions;
        TemplateTables& templates;
        ScriptRunner& scripts;
        CompatibilityLevel& level;
        Backup& backup;
    };
    ReinstallPreview(RunState& state, Log& log, SqlHelpers& sql, StatementRunner& exec, Parts parts)
        : state_(state), log_(log), sql_(sql), p_(parts), differences_(state, sql, exec),
          dependencies_(state, log, sql, exec) {}
    ReinstallPreview(const ReinstallPreview&) = delete;
    ReinstallPreview& operator=(const ReinstallPreview&) = delete;

    // Everything the run would change.
    Preview compute();
    // Only the tables and columns, with the rows and values at stake and the column changes
    // refused for their dependencies: what the guard of a run needs before the database's
    // first change.
    Preview computeDataLoss();

private:
    void tablesAndColumns(Preview& preview);
    void countLosses(Preview& preview);
    void templateTables(Preview& preview);
    void objects(Preview& preview);
    void updateScripts(Preview& preview);
    long long countOf(const std::string& statement);

    RunState& state_;
    Log& log_;
    SqlHelpers& sql_;
    Parts p_;
    SchemaDifferences differences_;
    ColumnDependencies dependencies_;
};

}  // namespace vz
