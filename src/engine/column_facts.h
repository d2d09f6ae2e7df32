#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vz {

namespace db {
class Connection;
}
class SqlHelpers;

// What the server's own catalogue (`sys.columns` with the identity and computed columns) says
// of one column of a table: the facts that decide whether a statement may write the column, and
// the properties a table keeps when it is created again.
struct ColumnFacts {
    std::string name;
    bool identity = false;
    std::string seed = "1";        // identity seed and increment as the server keeps them
    std::string increment = "1";
    bool computed = false;
    bool persisted = false;        // a computed column stored in the table
    bool rowGuid = false;          // the table's ROWGUIDCOL
    bool rowversion = false;       // timestamp / rowversion: the server writes it itself

    // Neither an INSERT nor an UPDATE may name it: computed (error 271) or rowversion (273).
    bool generated() const { return computed || rowversion; }
    // Gets its values from the server unless they are given explicitly: identity too.
    bool readOnly() const { return generated() || identity; }
};

// The columns of one table in column order, looked up by name ignoring letter case.
class TableColumnFacts {
public:
    explicit TableColumnFacts(std::vector<ColumnFacts> columns) : columns_(std::move(columns)) {}
    const std::vector<ColumnFacts>& columns() const { return columns_; }
    const ColumnFacts* find(const std::string& column) const;

private:
    std::vector<ColumnFacts> columns_;
};

// The statement that reads the facts of a table, named as a statement names it ("[T1]",
// "dbo.T1"); a local temporary table is named with tempdb in front ("tempdb..[#R_T1]").
std::string columnFactsQuery(const std::string& table);

// The facts of the table; nothing after a failed read (reported by the helper): a failed read
// is never taken for a table without columns. A table that does not exist has no columns.
std::optional<TableColumnFacts> readColumnFacts(SqlHelpers& sql, db::Connection& connection, const std::string& table);

}  // namespace vz
