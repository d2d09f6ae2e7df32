#pragma once
#include <string>
#include <vector>

namespace vz {

struct RunState;
class SqlHelpers;
class StatementRunner;

// A column of a table, by name.
struct ColumnRef {
    std::string table;
    std::string column;
};

// A column whose declaration differs from the catalogue: its current and its catalogue type,
// length, precision and scale.
struct ChangedColumn {
    std::string table;
    std::string column;
    struct Declaration {
        std::string type;
        std::string length;
        std::string precision;
        std::string scale;
        // The four values one after the other, as the log shows a declaration.
        std::string joined() const { return type + length + precision + scale; }
    };
    Declaration current;
    Declaration catalogue;
};

// The lists that decide what a reinstallation changes in the customer database's tables: the
// catalogue queries themselves and their answers. The reconciliation acts on these lists and
// the preview reports them, so both always see the same differences.
//
// `D` is the customer database's name as the install connection reaches its tables (quoted).
// The column lists compare the install catalogue with the current-columns table `##SloupceA`.
class SchemaDifferences {
public:
    SchemaDifferences(RunState& state, SqlHelpers& sql, StatementRunner& exec)
        : state_(state), sql_(sql), exec_(exec) {}

    // The catalogue table (REI_TABULKY or REI_SLOUPCE) that has no rows or cannot be read; empty
    // when both hold rows. Reconciling with an empty catalogue would drop every table.
    std::string emptyCatalogueTable();
    // Tables of the customer database that the catalogue no longer has.
    std::vector<std::string> removedTables(const std::string& D);
    // Tables of the catalogue that the customer database lacks.
    std::vector<std::string> missingTables(const std::string& D);
    // Tables whose column identifiers have grown so large that they are rebuilt.
    std::vector<std::string> largeColumnIdTables();
    // Current columns that the catalogue no longer has (or holds as computed ones).
    std::vector<ColumnRef> removedColumns(const std::string& D);
    // Columns whose type, length, precision, scale or computed state differ.
    std::vector<ChangedColumn> changedColumns(const std::string& D);
    // Catalogue columns that the current columns lack.
    std::vector<ColumnRef> missingColumns(const std::string& D);
    // Tables with a column whose nullability differs from the catalogue (or is missing).
    std::vector<std::string> nullabilityTables(const std::string& D);
    // The same comparison column by column, for the columns that exist now: what a preview,
    // made before any column is added, sees of the tables that step would rebuild.
    std::vector<ColumnRef> nullabilityColumns(const std::string& D);
    // Existing columns that become or stop being identity columns: ALTER COLUMN cannot change
    // that, their tables are rebuilt.
    std::vector<ColumnRef> identityColumns(const std::string& D);

    // ##SloupceA: dropped when left over, created empty with the catalogue's columns, filled.
    void dropCurrentColumns();
    void createCurrentColumns(const std::string& installDatabase);
    void fillCurrentColumns();
    // The removed columns leave ##SloupceA: the same rows, selected alike.
    void forgetRemovedColumns(const std::string& D);

    static const std::string& fillCurrentColumnsStatement();

private:
    std::vector<std::string> names(const std::string& statement, const char* field, bool onInstall);
    std::vector<ColumnRef> columns(const std::string& statement);

    RunState& state_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
};

}  // namespace vz
