#pragma once
#include <string>
#include <vector>

#include "engine/column_dependencies.h"

namespace vz {

struct RunState;
class Log;
class SqlHelpers;
class StatementRunner;

// What is bound to the functions a reinstallation drops: computed columns, check and default
// constraints that call one, and schema-bound views and functions that name one. SQL Server
// refuses DROP FUNCTION while any of them stands (DROP FUNCTION (Transact-SQL), error 3729).
// They are removed before the functions go and, where the install scripts do not create them,
// created again once the functions are back.
class FunctionDependents {
public:
    FunctionDependents(RunState& state, Log& log, SqlHelpers& sql, StatementRunner& exec)
        : state_(state), log_(log), sql_(sql), exec_(exec) {}

    // The statement that lists them on the customer database.
    static const std::string& query();

    // Removes what is bound to the functions about to be dropped, each logged, and keeps what
    // must be created again.
    void clear();
    // Creates again what `clear` kept, each logged; then nothing is kept.
    void restore();

private:
    RunState& state_;
    Log& log_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    std::vector<std::pair<std::string, ColumnDependency>> kept_;   // owner (table or schema), what comes back
};

}  // namespace vz
