#pragma once
#include <optional>
#include <string>
#include <vector>

#include "db/result_set.h"
#include "engine/column_catalogue.h"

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

}  // namespace vz::test
