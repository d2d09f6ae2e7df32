#include "engine/column_facts.h"

#include "support/name_compare.h"
#include "support/sql_helpers.h"

namespace vz {

namespace {

// system_type_id of timestamp (rowversion) in sys.types.
constexpr long long kTimestampTypeId = 189;

}  // namespace

const ColumnFacts* TableColumnFacts::find(const std::string& column) const {
    for (const ColumnFacts& facts : columns_)
        if (sameName(facts.name, column)) return &facts;
    return nullptr;
}

std::string columnFactsQuery(const std::string& table) {
    // A local temporary table lives in tempdb: OBJECT_ID finds it under the name with tempdb in
    // front, and its columns are in tempdb's catalogue views (OBJECT_ID (Transact-SQL)).
    const bool temporary = table.rfind("tempdb..", 0) == 0;
    const std::string views = temporary ? "tempdb.sys." : "sys.";
    const std::string object = "OBJECT_ID(" + quoteLiteral(table) + ")";
    return "select c.name, c.is_identity, c.is_computed, c.is_rowguidcol, c.system_type_id, "
           "convert(varchar(40), ic.seed_value) as seed_value, convert(varchar(40), ic.increment_value) as "
           "increment_value, isnull(cc.is_persisted, 0) as is_persisted from " +
           views + "columns c left join " + views +
           "identity_columns ic on ic.object_id = c.object_id and ic.column_id = c.column_id left join " + views +
           "computed_columns cc on cc.object_id = c.object_id and cc.column_id = c.column_id where c.object_id = " +
           object + " order by c.column_id";
}

std::optional<TableColumnFacts> readColumnFacts(SqlHelpers& sql, db::Connection& connection, const std::string& table) {
    auto rows = sql._SQLOpen(connection, columnFactsQuery(table));
    if (!rows) return std::nullopt;
    std::vector<ColumnFacts> columns;
    for (rows->first(); !rows->eof(); rows->next()) {
        ColumnFacts facts;
        facts.name = rows->field("name").asString();
        facts.identity = rows->field("is_identity").asBool();
        facts.computed = rows->field("is_computed").asBool();
        facts.rowGuid = rows->field("is_rowguidcol").asBool();
        facts.rowversion = rows->field("system_type_id").asInt() == kTimestampTypeId;
        facts.persisted = rows->field("is_persisted").asBool();
        if (facts.identity) {
            if (!rows->field("seed_value").isNull()) facts.seed = rows->field("seed_value").asString();
            if (!rows->field("increment_value").isNull()) facts.increment = rows->field("increment_value").asString();
        }
        columns.push_back(std::move(facts));
    }
    Nuluj(rows);
    return TableColumnFacts(std::move(columns));
}

}  // namespace vz
