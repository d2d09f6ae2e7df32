#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/schema_differences.h"

namespace vz {

struct RunState;
class Log;
class SqlHelpers;
class StatementRunner;

// What the server refuses to change a column under (ALTER TABLE (Transact-SQL): a column used
// by a statistic, an index, a computed column or a schema-bound object cannot be altered or
// dropped, errors 5074/4922): the object, how it is removed and how it is created again.
struct ColumnDependency {
    enum class Kind { SchemaBound, ComputedColumn, Index, Statistic, Constraint };
    Kind kind = Kind::Statistic;
    std::string name;
    std::string drop;     // the statement that removes it
    std::string create;   // the statement that creates it again; empty: it goes with the column
    std::string refusal;  // why it cannot be created again; then the column is not changed

    // "statistika ST_A", "index IX_A", "počítaný sloupec Soucet", "objekt v_A", "omezení CK_A",
    // as the log names it.
    std::string described() const;
};

// A column change that is refused because of a dependency that cannot be created again.
struct RefusedColumnChange {
    std::string table;
    std::string column;
    std::string dependency;   // as `ColumnDependency::described` names it
    std::string reason;
    // One line for the log, the operator and the preview.
    std::string line() const;
};

// Finds what depends on a column of the customer database (`ADC_data`), clears it before the
// column is altered or dropped and creates it again afterwards. The run and the preview decide
// with the same reads: a change whose dependency cannot be created again is refused before the
// database's first change.
class ColumnDependencies {
public:
    ColumnDependencies(RunState& state, Log& log, SqlHelpers& sql, StatementRunner& exec)
        : state_(state), log_(log), sql_(sql), exec_(exec) {}

    // What depends on the column, in the order it is removed; nothing after a failed read (it
    // has been reported). `dropped`: the column goes, so what uses it cannot come back, unless
    // it is a computed column that goes too (one of `going`).
    std::optional<std::vector<ColumnDependency>> of(const std::string& table, const std::string& column, bool dropped,
                                                    const std::vector<ColumnRef>& going = {});

    // The changes that are refused: each dependency that cannot be created again, and each
    // column whose dependencies cannot be read (a failed read is never taken for none).
    std::vector<RefusedColumnChange> refusedChanges(const std::vector<ColumnRef>& altered,
                                                    const std::vector<ColumnRef>& dropped);

    // Removes the dependencies, each logged; false when one could not be removed (the column
    // is then left as it is: the change would fail).
    bool clear(const std::string& table, const std::vector<ColumnDependency>& dependencies);
    // Creates again what `clear` removed, in the reverse order, each logged.
    void restore(const std::string& table, const std::vector<ColumnDependency>& dependencies);

private:
    bool readSchemaBound(const std::string& table, const std::string& column, bool dropped,
                         std::vector<ColumnDependency>& out);
    bool readIndexes(const std::string& table, const std::string& column, bool dropped, std::vector<ColumnDependency>& out);
    bool readStatistics(const std::string& table, const std::string& column, bool dropped,
                        std::vector<ColumnDependency>& out);
    bool readComputedColumns(const std::string& table, const std::string& column, bool dropped,
                             const std::vector<ColumnRef>& going, std::vector<ColumnDependency>& out);

    RunState& state_;
    Log& log_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
};

}  // namespace vz
