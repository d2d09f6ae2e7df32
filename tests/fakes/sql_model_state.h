#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/value.h"
#include "support/name_compare.h"

namespace vz::test::model {

// Names ordered and compared as the server's default collation does: ignoring letter case.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const { return foldName(a) < foldName(b); }
};
template <typename T>
using Named = std::map<std::string, T, NameLess>;

// A declared type with the facts the server keeps of it.
struct SqlType {
    std::string name;    // as declared, lower case: "int", "decimal", "numeric", "varchar", ...
    int length = 0;      // characters of a character type, bytes of a binary one; -1: max
    int precision = 0;   // decimal and numeric
    int scale = 0;       // decimal and numeric; datetime2 and time: fractional digits

    bool isCharacter() const;
    bool isUnicode() const;
    bool isBinary() const;
    bool isExactNumeric() const;    // decimal, numeric
    bool isInteger() const;         // int, bigint, smallint, tinyint
    bool isRowVersion() const;      // timestamp, rowversion
    bool isMoney() const;

    // syscolumns.length: bytes of storage (-1 for max).
    int storageLength() const;
    // COLUMNPROPERTY(..., 'Precision') and 'Scale'; nullopt where the server answers NULL.
    int columnPrecision() const;
    std::optional<int> columnScale() const;
    // The declaration as written in DDL: "varchar(20)", "decimal(9,2)", "int".
    std::string declaration() const;
};

struct ModelColumn {
    std::string name;
    SqlType type;
    bool nullable = true;
    bool identity = false;
    std::int64_t seed = 1, increment = 1;
    std::string computed;    // the expression as the server keeps it; empty: not computed
    bool persisted = false;
    std::string collation;   // character types only
    int id = 0;              // column_id, never reused in the table
};

struct DefaultConstraint {
    std::string name;
    std::string column;
    std::string definition;   // as sys.default_constraints keeps it: "((0))", "('')"
    int objectId = 0;
};

struct KeyConstraint {
    enum class Kind { PrimaryKey, Unique, Check, ForeignKey };
    std::string name;
    Kind kind = Kind::Check;
    std::vector<std::string> columns;       // key columns; a check's referenced columns
    std::string definition;                 // a check's expression as kept: "([A]>=(0))"
    std::string referencedTable;            // foreign key
    std::vector<std::string> referencedColumns;
    bool clustered = false;
    bool enabled = true;    // not is_disabled
    bool trusted = true;    // not is_not_trusted
    int objectId = 0;
};

struct ModelIndex {
    std::string name;
    std::vector<std::string> keyColumns;
    std::vector<std::string> includedColumns;
    std::string filter;
    bool unique = false;
    bool clustered = false;
    int indexId = 0;
};

struct ModelStatistics {
    std::string name;
    std::vector<std::string> columns;
};

struct ModelTable {
    std::string name;
    std::vector<ModelColumn> columns;
    std::vector<std::vector<db::Value>> rows;   // one value per column, in column order
    std::vector<DefaultConstraint> defaults;
    std::vector<KeyConstraint> constraints;
    std::vector<ModelIndex> indexes;
    std::vector<ModelStatistics> statistics;
    std::int64_t identityLast = 0;    // the last identity value given; seed - increment at first
    bool identityUsed = false;
    int objectId = 0;
    int maxColumnIdUsed = 0;

    int columnIndex(const std::string& column) const;   // -1 when absent
    const ModelColumn* column(const std::string& column) const;
};

struct ProgrammableObject {
    enum class Kind { View, Procedure, Function, Trigger };
    std::string name;
    Kind kind = Kind::View;
    std::string text;                      // the whole CREATE statement as sent
    bool schemaBound = false;
    std::vector<std::string> references;   // the tables, views and functions it names
    std::string parentTable;               // a trigger's table
    int objectId = 0;
};

struct ModelDatabase {
    std::string name;
    int compatibilityLevel = 0;
    bool readCommittedSnapshot = false;
    Named<ModelTable> tables;
    Named<ProgrammableObject> objects;
};

// Everything a rollback restores.
struct ServerState {
    Named<ModelDatabase> databases;
    Named<ModelTable> globalTemps;   // ##tables, seen by every connection
    int nextObjectId = 1000;
};

}  // namespace vz::test::model
