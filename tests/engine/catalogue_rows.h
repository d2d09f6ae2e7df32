#pragma once
#include <optional>
#include <string>
#include <vector>

#include "db/result_set.h"
#include "engine/column_catalogue.h"
#include "engine/column_facts.h"

namespace vz::test {

// A catalogue row in a line: column(table, name, type) with the rest set by the builders.
inline CatalogueColumn column(const std::string& table, const std::string& name, const std::string& type,
                              int prec = 0, int scale = 0) {
    CatalogueColumn c;
    c.TABLENAME = table;
    c.COL_NAME = name;
    c.COL_TYPENAME = type;
    c.COL_PREC = prec;
    c.COL_LEN = prec;
    c.COL_SCALE = scale;
    return c;
}
inline CatalogueColumn notNull(CatalogueColumn c, std::optional<std::string> defaultText = std::nullopt) {
    c.COL_NULL = false;
    c.DEFAULTTEXT = std::move(defaultText);
    return c;
}
inline CatalogueColumn identity(CatalogueColumn c) {
    c.COL_NULL = false;
    c.COL_IDENTITY = true;
    return c;
}
inline CatalogueColumn computed(CatalogueColumn c, const std::string& expression) {
    c.iscomputed = 1;
    c.VYPOCET = expression;
    return c;
}

// The answer of "select * from REI_SLOUPCE ..." for these rows (identifiers numbered in order).
inline db::ResultSet catalogueRows(std::vector<CatalogueColumn> rows) {
    std::vector<db::Column> columns;
    for (const char* name : {"TABLENAME", "TABLE_ID", "COL_NAME", "COL_ID", "COL_TYPENAME", "COL_LEN", "COL_PREC",
                             "COL_SCALE", "COL_NULL", "COL_IDENTITY", "DEFAULTTEXT", "colstat", "iscomputed", "VYPOCET"})
        columns.push_back({name, db::ColumnType::Other, false});
    std::vector<db::ResultSet::Row> data;
    int colId = 0;
    for (const auto& r : rows)
        data.push_back({r.TABLENAME, 1, r.COL_NAME, ++colId, r.COL_TYPENAME, r.COL_LEN, r.COL_PREC, r.COL_SCALE,
                        r.COL_NULL, r.COL_IDENTITY, r.DEFAULTTEXT ? db::Value(*r.DEFAULTTEXT) : db::Value(), 0,
                        r.iscomputed, r.VYPOCET});
    return db::ResultSet(columns, data);
}

// A column as the server's catalogue (sys.columns) describes it.
inline ColumnFacts fact(const std::string& name) {
    ColumnFacts f;
    f.name = name;
    return f;
}
inline ColumnFacts identityFact(const std::string& name, std::string seed = "1", std::string increment = "1") {
    ColumnFacts f = fact(name);
    f.identity = true;
    f.seed = std::move(seed);
    f.increment = std::move(increment);
    return f;
}
inline ColumnFacts computedFact(const std::string& name, bool persisted = false) {
    ColumnFacts f = fact(name);
    f.computed = true;
    f.persisted = persisted;
    return f;
}
inline ColumnFacts rowversionFact(const std::string& name) {
    ColumnFacts f = fact(name);
    f.rowversion = true;
    return f;
}

// The fragment that picks the column-facts query of a table, named as the statement names it.
inline std::string columnFactsOf(const std::string& table) {
    return "where c.object_id = OBJECT_ID(N'" + table + "')";
}

// The answer of the column-facts query: as sys.columns with sys.identity_columns and
// sys.computed_columns answer it (system_type_id 189 is timestamp, sys.types).
inline db::ResultSet columnFactsRows(const std::vector<ColumnFacts>& columns) {
    std::vector<db::Column> names;
    for (const char* name : {"name", "is_identity", "is_computed", "is_rowguidcol", "system_type_id", "seed_value",
                             "increment_value", "is_persisted"})
        names.push_back({name, db::ColumnType::Other, false});
    std::vector<db::ResultSet::Row> data;
    for (const auto& c : columns)
        data.push_back({c.name, c.identity, c.computed, c.rowGuid, c.rowversion ? 189 : 56,
                        c.identity ? db::Value(c.seed) : db::Value(), c.identity ? db::Value(c.increment) : db::Value(),
                        c.persisted});
    return db::ResultSet(names, data);
}

}  // namespace vz::test
