#include "engine/function_dependents.h"

#include "run/run_state.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"

namespace vz {

namespace {

// The objects the removal drops, and of them the functions (scalar and inline): the customer's
// kept objects (C09180), the server's own and the SYS ones stay.
std::string droppedObjectIds(bool functionsOnly) {
    return std::string("select o.id from sysobjects o where (") +
           (functionsOnly ? ""
                          : "convert(nchar(2), o.xtype) = 'P' or convert(nchar(2), o.xtype) = 'V' or convert(nchar(2), "
                            "o.xtype) = 'TR' or ") +
           "convert(nchar(2), o.xtype) = 'FN' or convert(nchar(2), o.xtype) = 'IF') and category = 0 and "
           "left(name,3) <> 'SYS' AND NOT EXISTS(SELECT 1 FROM C09180 c80 WHERE c80.name = O.NAME)";
}

// An expression calls a function by its two-part name in brackets, as the server keeps it.
std::string callsDroppedFunction(const std::string& expression) {
    return "exists (select 1 from sys.objects f where f.object_id in (" + droppedObjectIds(true) +
           ") and charindex(quotename(schema_name(f.schema_id)) + '.' + quotename(f.name), " + expression + ") > 0)";
}

}  // namespace

const std::string& FunctionDependents::query() {
    static const std::string text =
        "select 'C' as kind, schema_name(t.schema_id) as schema_name, t.name as table_name, cc.name, cc.definition, "
        "null as column_name, cc.is_persisted, 0 as in_list, 'U' as object_type from sys.computed_columns cc join "
        "sys.tables t on t.object_id = cc.object_id where " +
        callsDroppedFunction("cc.definition") +
        " union all select 'K', schema_name(t.schema_id), t.name, ck.name, ck.definition, null, 0, 0, 'C' from "
        "sys.check_constraints ck join sys.tables t on t.object_id = ck.parent_object_id where " +
        callsDroppedFunction("ck.definition") +
        " union all select 'D', schema_name(t.schema_id), t.name, df.name, df.definition, col_name(df.parent_object_id, "
        "df.parent_column_id), 0, 0, 'D' from sys.default_constraints df join sys.tables t on t.object_id = "
        "df.parent_object_id where " +
        callsDroppedFunction("df.definition") +
        " union all select 'M', schema_name(o.schema_id), null, o.name, m.definition, null, 0, case when o.object_id in "
        "(" + droppedObjectIds(false) + ") then 1 else 0 end, o.type from sys.objects o join sys.sql_modules m on "
        "m.object_id = o.object_id where m.is_schema_bound = 1 and exists (select 1 from "
        "sys.sql_expression_dependencies d where d.referencing_id = o.object_id and d.referenced_id in (" +
        droppedObjectIds(true) + ")) order by kind desc";
    return text;
}

void FunctionDependents::clear() {
    kept_.clear();
    db::Connection& data = *state_.target.ADC_data;
    auto rows = sql_._SQLOpen(data, query());
    if (!rows) return;   // reported; the drops then fail as the server refuses them
    for (rows->first(); !rows->eof(); rows->next()) {
        const std::string kind = rows->field("kind").asString();
        const std::string schema = quoteIdentifier(rows->field("schema_name").asString());
        const std::string name = rows->field("name").asString();
        const db::Value& definition = rows->field("definition");
        ColumnDependency d;
        d.name = name;
        std::string owner;
        if (kind == "M") {
            std::string type = rows->field("object_type").asString();
            while (!type.empty() && type.back() == ' ') type.pop_back();
            d.kind = ColumnDependency::Kind::SchemaBound;
            d.drop = (type == "V" ? "DROP VIEW " : "DROP FUNCTION ") + schema + "." + quoteIdentifier(name);
            // An object the removal drops anyway goes first; the install scripts create it again.
            // One whose text the server does not give (encrypted) is left: its function stays.
            if (rows->field("in_list").asInt() == 0) {
                if (definition.isNull()) continue;
                d.create = definition.asString();
            }
            owner = rows->field("schema_name").asString();
        } else {
            const std::string table = schema + "." + quoteIdentifier(rows->field("table_name").asString());
            owner = rows->field("table_name").asString();
            if (kind == "C") {
                d.kind = ColumnDependency::Kind::ComputedColumn;
                d.drop = "ALTER TABLE " + table + " DROP COLUMN " + quoteIdentifier(name);
                d.create = "ALTER TABLE " + table + " ADD " + quoteIdentifier(name) + " AS " + definition.asString() +
                           (rows->field("is_persisted").asBool() ? " PERSISTED" : "");
            } else {
                d.kind = ColumnDependency::Kind::Constraint;
                d.drop = "ALTER TABLE " + table + " DROP CONSTRAINT " + quoteIdentifier(name);
                d.create = "ALTER TABLE " + table + " ADD CONSTRAINT " + quoteIdentifier(name) +
                           (kind == "K" ? " CHECK " + definition.asString()
                                        : " DEFAULT " + definition.asString() + " FOR " +
                                              quoteIdentifier(rows->field("column_name").asString()));
            }
        }
        log_.line("Ruším závislost funkce: " + d.described() + " (" + owner + ")");
        // What could not be removed stays; the function's drop then fails and is reported.
        if (exec_._updateSqlWorkI(data, d.drop) && !d.create.empty()) kept_.emplace_back(owner, std::move(d));
    }
    Nuluj(rows);
}

void FunctionDependents::restore() {
    db::Connection& data = *state_.target.ADC_data;
    // Modules last: a schema-bound view may read a computed column.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        log_.line("Obnovuji závislost funkce: " + it->second.described() + " (" + it->first + ")");
        exec_._updateSqlWorkI(data, it->second.create);
    }
    kept_.clear();
}

}  // namespace vz
