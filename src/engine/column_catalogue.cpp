#include "engine/column_catalogue.h"

namespace vz {

namespace {

int intField(const db::ResultSet::Row& row, int index) {
    return index < 0 ? 0 : static_cast<int>(row[static_cast<std::size_t>(index)].asInt());
}

std::string textField(const db::ResultSet::Row& row, int index) {
    return index < 0 ? std::string() : row[static_cast<std::size_t>(index)].asString();
}

}  // namespace

ColumnCatalogue::ColumnCatalogue(const db::ResultSet& rows) {
    const int table = rows.fieldIndex("TABLENAME"), tableId = rows.fieldIndex("TABLE_ID"),
              name = rows.fieldIndex("COL_NAME"), colId = rows.fieldIndex("COL_ID"),
              type = rows.fieldIndex("COL_TYPENAME"), len = rows.fieldIndex("COL_LEN"),
              prec = rows.fieldIndex("COL_PREC"), scale = rows.fieldIndex("COL_SCALE"),
              null = rows.fieldIndex("COL_NULL"), identity = rows.fieldIndex("COL_IDENTITY"),
              defaultText = rows.fieldIndex("DEFAULTTEXT"), colstat = rows.fieldIndex("colstat"),
              computed = rows.fieldIndex("iscomputed"), expression = rows.fieldIndex("VYPOCET");
    rows_.reserve(rows.allRows().size());
    for (const auto& r : rows.allRows()) {
        CatalogueColumn c;
        c.TABLENAME = textField(r, table);
        c.TABLE_ID = intField(r, tableId);
        c.COL_NAME = textField(r, name);
        c.COL_ID = intField(r, colId);
        c.COL_TYPENAME = textField(r, type);
        c.COL_LEN = intField(r, len);
        c.COL_PREC = intField(r, prec);
        c.COL_SCALE = intField(r, scale);
        c.COL_NULL = null >= 0 && r[static_cast<std::size_t>(null)].asBool();
        c.COL_IDENTITY = identity >= 0 && r[static_cast<std::size_t>(identity)].asBool();
        if (defaultText >= 0 && !r[static_cast<std::size_t>(defaultText)].isNull())
            c.DEFAULTTEXT = r[static_cast<std::size_t>(defaultText)].asString();
        c.colstat = intField(r, colstat);
        c.iscomputed = intField(r, computed);
        c.VYPOCET = textField(r, expression);
        rows_.push_back(std::move(c));
    }
    index();
}

ColumnCatalogue::ColumnCatalogue(std::vector<CatalogueColumn> rows) : rows_(std::move(rows)) { index(); }

void ColumnCatalogue::index() {
    tables_.reserve(rows_.size() / 16 + 1);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Table& table = tables_[rows_[i].TABLENAME];
        table.rows.push_back(i);
        // The first row of a name wins, as a filter positioned on its first row would.
        table.columns.emplace(rows_[i].COL_NAME, i);
    }
}

std::vector<const CatalogueColumn*> ColumnCatalogue::tableColumns(const std::string& table) const {
    std::vector<const CatalogueColumn*> out;
    const auto it = tables_.find(std::string_view(table));
    if (it == tables_.end()) return out;
    out.reserve(it->second.rows.size());
    for (std::size_t i : it->second.rows) out.push_back(&rows_[i]);
    return out;
}

const CatalogueColumn* ColumnCatalogue::find(const std::string& table, const std::string& column) const {
    const auto t = tables_.find(std::string_view(table));
    if (t == tables_.end()) return nullptr;
    const auto c = t->second.columns.find(std::string_view(column));
    return c == t->second.columns.end() ? nullptr : &rows_[c->second];
}

}  // namespace vz
