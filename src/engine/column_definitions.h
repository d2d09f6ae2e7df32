#pragma once
#include <string>

#include "engine/column_catalogue.h"

namespace vz {

struct RunState;
class Log;
class SqlHelpers;

// The column definition of one catalogue row (what the calculated field `FieldCalc` holds).
// `FDoplCon` asks for the inline default constraint of a NOT NULL column with a default;
// `FDefault` is set when the definition includes one (never cleared here).
std::string ADS_CreateTableCalcFields(const CatalogueColumn& row, bool FDoplCon, bool& FDefault);

// "CREATE TABLE " + name + " ( " ... " )" of the given rows, each defined as above.
std::string createTableText(const std::string& name, const std::vector<const CatalogueColumn*>& columns,
                            bool FDoplCon, bool& FDefault);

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

    // The table's statement; with `Presypat` the temporary copy "#R_" + name with its defaults.
    std::string CreateTabulky(const std::string& TABLENAME, bool Presypat);

private:
    RunState& state_;
    Log& log_;
    SqlHelpers& sql_;
    ColumnCatalogue catalogue_;
    bool open_ = false;
};

}  // namespace vz
