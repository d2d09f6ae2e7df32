#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/column_dependencies.h"
#include "engine/schema_differences.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class SqlHelpers;
class StatementRunner;
class Progress;

class ColumnDefinitions;
class ConstraintCatalogue;
class ConstraintSwitching;
class ColumnIndexes;

// Brings the customer database's tables in line with the install column catalogue.
class TableReconciliation {
public:
    TableReconciliation(RunState& state, Log& log, Ui& ui, SqlHelpers& sql, StatementRunner& exec, Progress& progress,
                        ColumnDefinitions& definitions, ConstraintCatalogue& catalogue,
                        ConstraintSwitching& switching, ColumnIndexes& indexes)
        : state_(state), log_(log), ui_(ui), sql_(sql), exec_(exec), progress_(progress),
          definitions_(definitions),
          catalogue_(catalogue),
          switching_(switching),
          indexes_(indexes),
          differences_(state, sql, exec),
          dependencies_(state, log, sql, exec) {}

    void kontrolaTab();
    // Refills ##SloupceA with the current columns of the customer database.
    void AktSloupce();

private:
    void dropRemovedTables(const std::string& D);
    void createMissingTables(const std::string& D);
    void rebuildLargeColumnIds();
    void dropRemovedColumns(const std::string& D);
    void alterChangedColumns(const std::string& D);
    void alterColumn(const ChangedColumn& changed);
    // The column's dependencies, read and cleared before a change of it; nothing when the column
    // must be left as it is (a failed read, a dependency that cannot be created again or removed).
    std::optional<std::vector<ColumnDependency>> clearDependencies(const std::string& T, const std::string& C,
                                                                   bool dropped, const std::vector<ColumnRef>& going);
    void addMissingColumns(const std::string& D);
    void rebuildNullability(const std::string& D);

    // Rebuilds the table from the catalogue through its temporary copy "#R_" + table, in one
    // transaction; the table stays as it was when any step fails.
    void rebuildTable(const std::string& T);

    RunState& state_;
    Log& log_;
    Ui& ui_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    Progress& progress_;
    ColumnDefinitions& definitions_;
    ConstraintCatalogue& catalogue_;
    ConstraintSwitching& switching_;
    ColumnIndexes& indexes_;
    SchemaDifferences differences_;
    ColumnDependencies dependencies_;
};

}  // namespace vz
