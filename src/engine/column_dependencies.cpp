#include "engine/column_dependencies.h"

#include <algorithm>

#include "run/run_state.h"
#include "support/log.h"
#include "support/name_compare.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"

namespace vz {

namespace {

const char* const kGoesWithColumn = "nelze znovu vytvořit, používá rušený sloupec";

// OBJECT_ID and the column's identifier, as the catalogue views compare them.
std::string tableIdOf(const std::string& table) { return "OBJECT_ID(" + quoteLiteral(quoteIdentifier(table)) + ")"; }
std::string columnIdOf(const std::string& table, const std::string& column) {
    return "COLUMNPROPERTY(" + tableIdOf(table) + ", " + quoteLiteral(column) + ", 'ColumnId')";
}
// A filter or an expression names its columns in brackets as the server stores it (sys.indexes,
// sys.stats: filter_definition; sys.computed_columns: definition).
std::string namedInFilter(const std::string& alias, const std::string& column,
                          const std::string& field = "filter_definition") {
    return "charindex(quotename(" + quoteLiteral(column) + "), " + alias + "." + field + ") > 0";
}

// Rows of one object (consecutive rows with the same name) handed over together.
template <typename Each>
void groupedByName(db::ResultSet& rows, Each each) {
    std::vector<std::size_t> group;
    std::string name;
    const auto flush = [&] {
        if (!group.empty()) each(name, group);
        group.clear();
    };
    std::size_t index = 0;
    for (rows.first(); !rows.eof(); rows.next(), ++index) {
        const std::string current = rows.field("name").asString();
        if (current != name) flush();
        name = current;
        group.push_back(index);
    }
    flush();
}

const db::Value& cellOf(const db::ResultSet& rows, std::size_t row, const char* field) {
    return rows.allRows().at(row).at(static_cast<std::size_t>(rows.fieldIndex(field)));
}

}  // namespace

std::string ColumnDependency::described() const {
    switch (kind) {
        case Kind::SchemaBound: return "objekt " + name;
        case Kind::ComputedColumn: return "počítaný sloupec " + name;
        case Kind::Index: return "index " + name;
        case Kind::Statistic: return "statistika " + name;
        case Kind::Constraint: return "omezení " + name;
    }
    return name;
}

std::string RefusedColumnChange::line() const {
    return "Sloupec " + column + " tabulky " + table + " nelze změnit: " + dependency + " " + reason;
}

bool ColumnDependencies::readSchemaBound(const std::string& table, const std::string& column, bool dropped,
                                         std::vector<ColumnDependency>& out) {
    // Column-level dependencies of schema-bound modules (sys.sql_expression_dependencies:
    // referenced_minor_id is the column's identifier).
    auto rows = sql_._SQLOpen(
        *state_.target.ADC_data,
        "select o.name, schema_name(o.schema_id) as schema_name, o.type, m.definition, case when exists (select 1 "
        "from sys.indexes i where i.object_id = o.object_id and i.index_id > 0) then 1 else 0 end as indexed from "
        "sys.objects o join sys.sql_modules m on m.object_id = o.object_id where m.is_schema_bound = 1 and exists "
        "(select 1 from sys.sql_expression_dependencies d where d.referencing_id = o.object_id and d.referenced_id = " +
            tableIdOf(table) + " and d.referenced_minor_id = " + columnIdOf(table, column) + ") order by o.object_id");
    if (!rows) return false;
    for (rows->first(); !rows->eof(); rows->next()) {
        ColumnDependency d;
        d.kind = ColumnDependency::Kind::SchemaBound;
        d.name = rows->field("name").asString();
        std::string type = rows->field("type").asString();
        type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
        const std::string object = quoteIdentifier(rows->field("schema_name").asString()) + "." + quoteIdentifier(d.name);
        d.drop = (type == "V" ? "DROP VIEW " : "DROP FUNCTION ") + object;
        if (dropped)
            d.refusal = kGoesWithColumn;
        else if (rows->field("definition").isNull())
            d.refusal = "nelze znovu vytvořit, jeho text je zašifrovaný";
        else if (rows->field("indexed").asInt() != 0)
            d.refusal = "nelze znovu vytvořit i s jeho indexy";
        else
            d.create = rows->field("definition").asString();
        out.push_back(std::move(d));
    }
    Nuluj(rows);
    return true;
}

bool ColumnDependencies::readIndexes(const std::string& table, const std::string& column, bool dropped,
                                     std::vector<ColumnDependency>& out) {
    // Indexes with the column among their included columns or in their filter; the indexes with
    // it among their key columns go through the list of index key columns.
    const std::string columnId = columnIdOf(table, column);
    auto rows = sql_._SQLOpen(
        *state_.target.ADC_data,
        "select i.name, i.is_unique, i.type_desc, i.filter_definition, c.name as column_name, ic.is_included_column, "
        "ic.is_descending_key from sys.indexes i join sys.index_columns ic on ic.object_id = i.object_id and "
        "ic.index_id = i.index_id join sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id "
        "where i.object_id = " +
            tableIdOf(table) +
            " and i.type in (1, 2) and i.is_primary_key = 0 and i.is_unique_constraint = 0 and i.is_hypothetical = 0 "
            "and not exists (select 1 from sys.index_columns k where k.object_id = i.object_id and k.index_id = "
            "i.index_id and k.key_ordinal > 0 and k.column_id = " +
            columnId +
            ") and (exists (select 1 from sys.index_columns x where x.object_id = i.object_id and x.index_id = "
            "i.index_id and x.is_included_column = 1 and x.column_id = " +
            columnId + ") or " + namedInFilter("i", column) +
            ") order by i.index_id, ic.is_included_column, ic.key_ordinal, ic.index_column_id");
    if (!rows) return false;
    const std::string target = quoteIdentifier(table);
    groupedByName(*rows, [&](const std::string& name, const std::vector<std::size_t>& group) {
        const std::size_t first = group.front();
        std::string keys, included;
        for (std::size_t row : group) {
            const std::string columnName = quoteIdentifier(cellOf(*rows, row, "column_name").asString());
            if (cellOf(*rows, row, "is_included_column").asBool()) {
                included += (included.empty() ? "" : ",") + columnName;
            } else {
                keys += (keys.empty() ? "" : ",") + columnName +
                        (cellOf(*rows, row, "is_descending_key").asBool() ? " DESC" : " ASC");
            }
        }
        ColumnDependency d;
        d.kind = ColumnDependency::Kind::Index;
        d.name = name;
        d.drop = "DROP INDEX " + quoteIdentifier(name) + " ON " + target;
        if (!dropped) {
            const bool clustered = cellOf(*rows, first, "type_desc").asString() == "CLUSTERED";
            d.create = std::string("CREATE ") + (cellOf(*rows, first, "is_unique").asBool() ? "UNIQUE " : "") +
                       (clustered ? "CLUSTERED" : "NONCLUSTERED") + " INDEX " + quoteIdentifier(name) + " ON " +
                       target + " (" + keys + ")";
            if (!included.empty()) d.create += " INCLUDE (" + included + ")";
            const db::Value& filter = cellOf(*rows, first, "filter_definition");
            if (!filter.isNull() && !filter.asString().empty()) d.create += " WHERE " + filter.asString();
        }
        out.push_back(std::move(d));
    });
    Nuluj(rows);
    return true;
}

bool ColumnDependencies::readStatistics(const std::string& table, const std::string& column, bool dropped,
                                        std::vector<ColumnDependency>& out) {
    // Statistics a user created on the column or filtered by it (sys.stats: user_created).
    auto rows = sql_._SQLOpen(
        *state_.target.ADC_data,
        "select s.name, s.filter_definition, s.no_recompute, c.name as column_name from sys.stats s join "
        "sys.stats_columns sc on sc.object_id = s.object_id and sc.stats_id = s.stats_id join sys.columns c on "
        "c.object_id = sc.object_id and c.column_id = sc.column_id where s.object_id = " +
            tableIdOf(table) +
            " and s.user_created = 1 and (exists (select 1 from sys.stats_columns x where x.object_id = s.object_id "
            "and x.stats_id = s.stats_id and x.column_id = " +
            columnIdOf(table, column) + ") or " + namedInFilter("s", column) +
            ") order by s.stats_id, sc.stats_column_id");
    if (!rows) return false;
    const std::string target = quoteIdentifier(table);
    groupedByName(*rows, [&](const std::string& name, const std::vector<std::size_t>& group) {
        std::string columns;
        for (std::size_t row : group)
            columns += (columns.empty() ? "" : ",") + quoteIdentifier(cellOf(*rows, row, "column_name").asString());
        ColumnDependency d;
        d.kind = ColumnDependency::Kind::Statistic;
        d.name = name;
        d.drop = "DROP STATISTICS " + target + "." + quoteIdentifier(name);
        // A statistic holds no data: one on a column that goes is not made again.
        if (!dropped) {
            d.create = "CREATE STATISTICS " + quoteIdentifier(name) + " ON " + target + " (" + columns + ")";
            const db::Value& filter = cellOf(*rows, group.front(), "filter_definition");
            if (!filter.isNull() && !filter.asString().empty()) d.create += " WHERE " + filter.asString();
            if (cellOf(*rows, group.front(), "no_recompute").asBool()) d.create += " WITH NORECOMPUTE";
        }
        out.push_back(std::move(d));
    });
    Nuluj(rows);
    return true;
}

bool ColumnDependencies::readComputedColumns(const std::string& table, const std::string& column, bool dropped,
                                             const std::vector<ColumnRef>& going, std::vector<ColumnDependency>& out) {
    // Computed columns whose expression names the column: the server keeps the expression with
    // its names in brackets (sys.computed_columns: definition). sys.sql_expression_dependencies
    // does not help here: it tracks a table only where it references a module, a type or an
    // XML schema collection.
    auto rows = sql_._SQLOpen(*state_.target.ADC_data,
                              "select cc.name, cc.definition, cc.is_persisted from sys.computed_columns cc where "
                              "cc.object_id = " + tableIdOf(table) + " and cc.column_id <> " + columnIdOf(table, column) +
                                  " and " + namedInFilter("cc", column, "definition") + " order by cc.column_id");
    if (!rows) return false;
    const std::string target = quoteIdentifier(table);
    for (rows->first(); !rows->eof(); rows->next()) {
        ColumnDependency d;
        d.kind = ColumnDependency::Kind::ComputedColumn;
        d.name = rows->field("name").asString();
        d.drop = "ALTER TABLE " + target + " DROP COLUMN " + quoteIdentifier(d.name);
        const bool goesToo = std::any_of(going.begin(), going.end(), [&](const ColumnRef& c) {
            return sameName(c.table, table) && sameName(c.column, d.name);
        });
        if (dropped && !goesToo)
            d.refusal = kGoesWithColumn;
        else if (!dropped)
            d.create = "ALTER TABLE " + target + " ADD " + quoteIdentifier(d.name) + " AS " +
                       rows->field("definition").asString() + (rows->field("is_persisted").asBool() ? " PERSISTED" : "");
        out.push_back(std::move(d));
    }
    Nuluj(rows);
    return true;
}

std::optional<std::vector<ColumnDependency>> ColumnDependencies::of(const std::string& table, const std::string& column,
                                                                    bool dropped, const std::vector<ColumnRef>& going) {
    std::vector<ColumnDependency> out;
    // The order they are removed in: what uses a computed column before it.
    if (!readSchemaBound(table, column, dropped, out) || !readIndexes(table, column, dropped, out) ||
        !readStatistics(table, column, dropped, out) || !readComputedColumns(table, column, dropped, going, out))
        return std::nullopt;
    return out;
}

std::vector<RefusedColumnChange> ColumnDependencies::refusedChanges(const std::vector<ColumnRef>& altered,
                                                                    const std::vector<ColumnRef>& dropped) {
    std::vector<RefusedColumnChange> out;
    const auto check = [&](const ColumnRef& c, bool goes) {
        const auto dependencies = of(c.table, c.column, goes, dropped);
        if (!dependencies) {
            out.push_back({c.table, c.column, "závislosti", "nelze zjistit"});
            return;
        }
        for (const ColumnDependency& d : *dependencies)
            if (!d.refusal.empty()) out.push_back({c.table, c.column, d.described(), d.refusal});
    };
    for (const ColumnRef& c : dropped) check(c, true);
    for (const ColumnRef& c : altered) check(c, false);
    return out;
}

bool ColumnDependencies::clear(const std::string& table, const std::vector<ColumnDependency>& dependencies) {
    db::Connection& data = *state_.target.ADC_data;
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
        log_.line("Ruším závislost tabulky " + table + ": " + dependencies[i].described());
        if (!exec_._updateSqlWorkI(data, dependencies[i].drop)) {
            // What was removed comes back; the column stays as it is.
            restore(table, std::vector<ColumnDependency>(dependencies.begin(), dependencies.begin() + static_cast<long>(i)));
            return false;
        }
    }
    return true;
}

void ColumnDependencies::restore(const std::string& table, const std::vector<ColumnDependency>& dependencies) {
    db::Connection& data = *state_.target.ADC_data;
    for (auto it = dependencies.rbegin(); it != dependencies.rend(); ++it) {
        if (it->create.empty()) continue;
        log_.line("Obnovuji závislost tabulky " + table + ": " + it->described());
        exec_._updateSqlWorkI(data, it->create);
    }
}

}  // namespace vz
