#pragma once
#include <string>

#include "engine/column_catalogue.h"
#include "engine/column_facts.h"

namespace vz {

struct RunState;
class Log;
class SqlHelpers;

// How a definition is used: declaring a column (CREATE TABLE, ADD) or changing one (ALTER
// COLUMN); `FDoplCon` asks for the inline default constraint of a NOT NULL column with a
// default; `kept` is the column as the table has it now, whose identity seed and increment,
// ROWGUIDCOL and PERSISTED a table created again keeps.
struct DefinitionUse {
    bool FDoplCon = false;
    bool altering = false;
    const ColumnFacts* kept = nullptr;
};

// The column definition of one catalogue row (what the calculated field `FieldCalc` holds).
// `FDefault` is set when the definition includes an inline default (never cleared here).
std::string ADS_CreateTableCalcFields(const CatalogueColumn& row, bool FDoplCon, bool& FDefault,
                                      const ColumnFacts* kept = nullptr);
// The definition after "ALTER COLUMN": type, size, collation and nullability only.
std::string alterColumnDefinition(const CatalogueColumn& row);

// "CREATE TABLE " + name + " ( " ... " )" of the given rows, each declared as above; `kept` the
// table's present columns, when it is created again.
std::string createTableText(const std::string& name, const std::vector<const CatalogueColumn*>& columns,
                            bool FDoplCon, bool& FDefault, const TableColumnFacts* kept = nullptr);

// Column definitions from the install catalogue: the data set `ADS_CreateTable` (read on first
// use and kept for the program's life), the flags `FDoplCon`/`FDefault` and `CreateTabulky`.
class ColumnDefinitions {
public:
    ColumnDefinitions(RunState& state, Log& log, SqlHelpers& sql) : state_(state), log_(log), sql_(sql) {}

    bool FDoplCon = false;
    bool FDefault = false;

    // The catalogue, read on first use ("select * from REI_SLOUPCE order by TABLE_ID,COL_ID").
    // Empty while it cannot be read; the next use tries again.
    const ColumnCatalogue& ADS_CreateTable();

    // The catalogue row of a column (the data set filtered to table and column); null when none.
    const CatalogueColumn* select(const std::string& table, const std::string& column);
    // `FIELDCALC` of that row under the current `FDoplCon`; empty when the catalogue has none.
    std::string FIELDCALC(const std::string& table, const std::string& column);
    // The row's definition for ALTER COLUMN; empty when the catalogue has none.
    std::string alterDefinition(const std::string& table, const std::string& column);

    // The table's statement; with `Presypat` the temporary copy "#R_" + name with its defaults.
    // `kept`: the table's present columns, whose properties a rebuild keeps.
    std::string CreateTabulky(const std::string& TABLENAME, bool Presypat, const TableColumnFacts* kept = nullptr);

private:
    RunState& state_;
    Log& log_;
    SqlHelpers& sql_;
    ColumnCatalogue catalogue_;
    bool open_ = false;
};

}  // namespace vz
