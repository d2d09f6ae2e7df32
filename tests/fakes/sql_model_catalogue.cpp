#include "fakes/sql_model_refusals.h"
#include "fakes/sql_model_session.h"
#include "fakes/sql_model_values.h"

// The catalogue views and functions the program reads, answered from the model's state:
// sysobjects, syscolumns, systypes, syscomments, sysindexes, sysconstraints, sysreferences,
// sys.objects, sys.tables, sys.columns, sys.default_constraints, sys.check_constraints,
// sys.foreign_keys, sys.key_constraints, sys.indexes, sys.index_columns, sys.stats,
// sys.stats_columns, sys.computed_columns, sys.sql_modules, sys.databases and the
// INFORMATION_SCHEMA views (TABLES, COLUMNS, CONSTRAINT_COLUMN_USAGE, CONSTRAINT_TABLE_USAGE).

namespace vz::test::model {

namespace {

using V = db::Value;
using Row = std::vector<db::Value>;

V n(std::int64_t i) { return V(i); }
V flag(bool b) { return V(b); }

Relation relation(std::initializer_list<const char*> names) {
    Relation r;
    for (const char* name : names) r.columns.push_back({name, db::ColumnType::Other, false});
    return r;
}

// System type ids (sys.types: system_type_id).
int typeId(const std::string& name) {
    static const std::vector<std::pair<const char*, int>> ids{
        {"image", 34},     {"text", 35},       {"uniqueidentifier", 36}, {"date", 40},       {"time", 41},
        {"datetime2", 42}, {"tinyint", 48},    {"smallint", 52},         {"int", 56},        {"smalldatetime", 58},
        {"real", 59},      {"money", 60},      {"datetime", 61},         {"float", 62},      {"ntext", 99},
        {"bit", 104},      {"decimal", 106},   {"numeric", 108},         {"smallmoney", 122}, {"bigint", 127},
        {"varbinary", 165}, {"varchar", 167},  {"binary", 173},          {"char", 175},      {"timestamp", 189},
        {"nvarchar", 231}, {"nchar", 239},     {"sysname", 256}};
    for (const auto& [type, id] : ids)
        if (sameName(type, name)) return id;
    return 0;
}

// One entry of a table's index list as sysindexes numbers it.
struct IndexEntry {
    int indid = 0;
    std::string name;
    std::vector<std::string> columns;
    bool unique = false, clustered = false, primaryKey = false, uniqueKey = false, statistics = false;
    const ModelIndex* index = nullptr;
};

std::vector<IndexEntry> indexEntries(const ModelTable& t) {
    std::vector<IndexEntry> out;
    int next = 2;
    bool clusteredTaken = false;
    for (const auto& k : t.constraints) {
        if (k.kind != KeyConstraint::Kind::PrimaryKey && k.kind != KeyConstraint::Kind::Unique) continue;
        IndexEntry e;
        e.name = k.name;
        e.columns = k.columns;
        e.unique = true;
        e.clustered = k.clustered && !clusteredTaken;
        clusteredTaken = clusteredTaken || e.clustered;
        e.primaryKey = k.kind == KeyConstraint::Kind::PrimaryKey;
        e.uniqueKey = !e.primaryKey;
        e.indid = e.clustered ? 1 : next++;
        out.push_back(e);
    }
    for (const auto& ix : t.indexes) {
        IndexEntry e;
        e.name = ix.name;
        e.columns = ix.keyColumns;
        e.unique = ix.unique;
        e.clustered = ix.clustered && !clusteredTaken;
        clusteredTaken = clusteredTaken || e.clustered;
        e.indid = e.clustered ? 1 : next++;
        e.index = &ix;
        out.push_back(e);
    }
    for (const auto& st : t.statistics) {
        IndexEntry e;
        e.name = st.name;
        e.columns = st.columns;
        e.statistics = true;
        e.indid = next++;
        out.push_back(e);
    }
    return out;
}

int columnId(const ModelTable& t, const std::string& column) {
    const ModelColumn* c = t.column(column);
    return c ? c->id : 0;
}

// Every object of a database with its id, name, type and parent.
struct ObjectEntry {
    int id;
    std::string name;
    std::string xtype;
    int parent;
    const ModelTable* table;
};

std::vector<ObjectEntry> objectsOf(const ModelDatabase& db) {
    std::vector<ObjectEntry> out;
    for (const auto& [name, t] : db.tables) {
        out.push_back({t.objectId, t.name, "U", 0, &t});
        for (const auto& d : t.defaults) out.push_back({d.objectId, d.name, "D", t.objectId, &t});
        for (const auto& k : t.constraints) {
            const char* x = k.kind == KeyConstraint::Kind::PrimaryKey ? "PK" : k.kind == KeyConstraint::Kind::Unique ? "UQ"
                            : k.kind == KeyConstraint::Kind::Check ? "C" : "F";
            out.push_back({k.objectId, k.name, x, t.objectId, &t});
        }
    }
    for (const auto& [name, o] : db.objects) {
        const char* x = o.kind == ProgrammableObject::Kind::View ? "V" : o.kind == ProgrammableObject::Kind::Procedure ? "P"
                        : o.kind == ProgrammableObject::Kind::Function ? "FN" : "TR";
        int parent = 0;
        if (!o.parentTable.empty()) {
            const auto t = db.tables.find(o.parentTable);
            if (t != db.tables.end()) parent = t->second.objectId;
        }
        out.push_back({o.objectId, o.name, x, parent, nullptr});
    }
    return out;
}

// The tables of tempdb: this session's #tables and every ##table.
ModelDatabase tempdbOf(Context& ctx) {
    ModelDatabase db;
    db.name = "tempdb";
    for (const auto& [name, t] : ctx.state.globalTemps) db.tables[name] = t;
    for (const auto& [name, t] : ctx.session.temps) db.tables[name] = t;
    return db;
}

const ModelDatabase* databaseNamed(Context& ctx, const std::string& name, ModelDatabase& tempdb) {
    if (sameName(name, "tempdb")) {
        tempdb = tempdbOf(ctx);
        return &tempdb;
    }
    const auto it = ctx.state.databases.find(name.empty() ? ctx.session.database : name);
    return it == ctx.state.databases.end() ? nullptr : &it->second;
}

std::vector<std::string> chunks(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size() || out.empty(); at += 4000) out.push_back(text.substr(at, 4000));
    return out;
}

// The object id of the column's default constraint; 0 when it has none.
int defaultObjectOf(const ModelTable& t, const ModelColumn& c) {
    for (const auto& d : t.defaults)
        if (sameName(d.column, c.name)) return d.objectId;
    return 0;
}

Relation view(const ModelDatabase& db, const std::string& schema, const std::string& name) {
    const bool sys = sameName(schema, "sys");
    const bool info = sameName(schema, "INFORMATION_SCHEMA");
    const bool compat = !sys && !info;   // the compatibility views: dbo.sysobjects, sysobjects
    const auto is = [&](const char* wanted) { return sameName(name, wanted); };

    if (compat && is("sysobjects")) {
        Relation r = relation({"name", "id", "xtype", "type", "parent_obj", "uid", "status"});
        for (const auto& o : objectsOf(db)) r.rows.push_back({V(o.name), n(o.id), V(o.xtype), V(o.xtype), n(o.parent), n(1), n(0)});
        return r;
    }
    if ((sys && is("objects")) || (sys && is("all_objects"))) {
        Relation r = relation({"name", "object_id", "type", "parent_object_id", "schema_id", "is_ms_shipped"});
        for (const auto& o : objectsOf(db)) r.rows.push_back({V(o.name), n(o.id), V(o.xtype), n(o.parent), n(1), flag(false)});
        return r;
    }
    if (sys && is("tables")) {
        Relation r = relation({"name", "object_id", "max_column_id_used", "schema_id", "type"});
        for (const auto& [k, t] : db.tables) r.rows.push_back({V(t.name), n(t.objectId), n(t.maxColumnIdUsed), n(1), V("U")});
        return r;
    }
    if (sys && (is("views") || is("procedures") || is("triggers"))) {
        const auto kind = is("views") ? ProgrammableObject::Kind::View : is("procedures") ? ProgrammableObject::Kind::Procedure
                                                                                         : ProgrammableObject::Kind::Trigger;
        Relation r = relation({"name", "object_id", "parent_id", "schema_id"});
        for (const auto& o : objectsOf(db)) {
            const auto it = db.objects.find(o.name);
            if (it != db.objects.end() && it->second.kind == kind) r.rows.push_back({V(o.name), n(o.id), n(o.parent), n(1)});
        }
        return r;
    }
    if (compat && is("syscolumns")) {
        Relation r = relation({"id", "name", "colid", "xtype", "xusertype", "length", "prec", "scale", "cdefault", "colstat",
                               "iscomputed", "isnullable"});
        for (const auto& [k, t] : db.tables)
            for (const auto& c : t.columns) {
                const int def = defaultObjectOf(t, c);
                const auto scale = c.type.columnScale();
                r.rows.push_back({n(t.objectId), V(c.name), n(c.id), n(typeId(c.type.name)), n(typeId(c.type.name)),
                                  n(c.type.storageLength()), n(c.type.columnPrecision()), scale ? n(*scale) : V(), n(def),
                                  n(c.identity ? 1 : 0), n(c.computed.empty() ? 0 : 1), n(c.nullable ? 1 : 0)});
            }
        return r;
    }
    if (sys && is("columns")) {
        Relation r = relation({"object_id", "name", "column_id", "system_type_id", "user_type_id", "max_length", "precision",
                               "scale", "is_nullable", "is_identity", "is_computed", "collation_name", "default_object_id",
                               "is_rowguidcol"});
        for (const auto& [k, t] : db.tables)
            for (const auto& c : t.columns) {
                const int def = defaultObjectOf(t, c);
                const auto scale = c.type.columnScale();
                r.rows.push_back({n(t.objectId), V(c.name), n(c.id), n(typeId(c.type.name)), n(typeId(c.type.name)),
                                  n(c.type.storageLength()), n(c.type.isExactNumeric() ? c.type.precision : 0),
                                  n(scale ? *scale : 0), flag(c.nullable), flag(c.identity), flag(!c.computed.empty()),
                                  c.collation.empty() ? V() : V(c.collation), n(def), flag(false)});
            }
        return r;
    }
    // sys.identity_columns: the identity columns with their seed and increment (sql_variant, here numbers).
    if (sys && is("identity_columns")) {
        Relation r = relation({"object_id", "name", "column_id", "seed_value", "increment_value", "last_value"});
        for (const auto& [k, t] : db.tables)
            for (const auto& c : t.columns)
                if (c.identity)
                    r.rows.push_back({n(t.objectId), V(c.name), n(c.id), db::Value(c.seed), db::Value(c.increment),
                                      t.identityLast == c.seed - c.increment ? V() : db::Value(t.identityLast)});
        return r;
    }
    if ((compat && is("systypes")) || (sys && (is("types") || is("systypes")))) {
        Relation r = relation({"name", "xtype", "xusertype", "system_type_id", "user_type_id"});
        for (const char* t : {"image", "text", "uniqueidentifier", "date", "time", "datetime2", "tinyint", "smallint", "int",
                              "smalldatetime", "real", "money", "datetime", "float", "ntext", "bit", "decimal", "numeric",
                              "smallmoney", "bigint", "varbinary", "varchar", "binary", "char", "timestamp", "nvarchar",
                              "nchar", "sysname"}) {
            const int id = typeId(t);
            const int system = std::string(t) == "sysname" ? 231 : id;
            r.rows.push_back({V(t), n(system), n(id), n(system), n(id)});
        }
        return r;
    }
    if (compat && is("syscomments")) {
        Relation r = relation({"id", "number", "colid", "text"});
        const auto add = [&](int id, int number, const std::string& text) {
            int colid = 0;
            for (const auto& chunk : chunks(text)) r.rows.push_back({n(id), n(number), n(++colid), V(chunk)});
        };
        for (const auto& [k, t] : db.tables) {
            for (const auto& d : t.defaults) add(d.objectId, 0, d.definition);
            for (const auto& c : t.constraints)
                if (c.kind == KeyConstraint::Kind::Check) add(c.objectId, 0, c.definition);
            for (const auto& c : t.columns)
                if (!c.computed.empty()) add(t.objectId, c.id, c.computed);
        }
        for (const auto& [k, o] : db.objects) add(o.objectId, 0, o.text);
        return r;
    }
    if (sys && is("sql_modules")) {
        Relation r = relation({"object_id", "definition", "is_schema_bound"});
        for (const auto& [k, o] : db.objects) r.rows.push_back({n(o.objectId), V(o.text), flag(o.schemaBound)});
        return r;
    }
    if (compat && is("sysindexes")) {
        Relation r = relation({"id", "indid", "name", "status", "groupid"});
        for (const auto& [k, t] : db.tables) {
            r.rows.push_back({n(t.objectId), n(0), V(), n(0), n(1)});
            for (const auto& e : indexEntries(t)) {
                const int status = (e.unique ? 2 : 0) | (e.clustered ? 16 : 0) | (e.statistics ? 64 : 0) |
                                   (e.primaryKey ? 2048 : 0) | (e.uniqueKey ? 4096 : 0);
                r.rows.push_back({n(t.objectId), n(e.indid), V(e.name), n(status), n(1)});
            }
        }
        // A heap has index id 0 and no name; with a clustered index the 0 row goes.
        std::vector<Row> kept;
        for (const auto& row : r.rows) {
            if (row[1].asInt() == 0) {
                bool clustered = false;
                for (const auto& other : r.rows) clustered = clustered || (other[0] == row[0] && other[1].asInt() == 1);
                if (clustered) continue;
            }
            kept.push_back(row);
        }
        r.rows = std::move(kept);
        return r;
    }
    if (sys && is("indexes")) {
        Relation r = relation({"object_id", "name", "index_id", "type", "is_unique", "is_primary_key", "is_unique_constraint",
                               "has_filter", "filter_definition", "type_desc", "is_hypothetical", "is_disabled"});
        for (const auto& [k, t] : db.tables)
            for (const auto& e : indexEntries(t)) {
                if (e.statistics) continue;
                const bool filtered = e.index && !e.index->filter.empty();
                r.rows.push_back({n(t.objectId), V(e.name), n(e.indid), n(e.clustered ? 1 : 2), flag(e.unique), flag(e.primaryKey),
                                  flag(e.uniqueKey), flag(filtered), filtered ? V(e.index->filter) : V(),
                                  V(e.clustered ? "CLUSTERED" : "NONCLUSTERED"), flag(false), flag(false)});
            }
        return r;
    }
    if (sys && is("index_columns")) {
        Relation r = relation({"object_id", "index_id", "index_column_id", "column_id", "key_ordinal", "is_included_column",
                               "is_descending_key"});
        for (const auto& [k, t] : db.tables)
            for (const auto& e : indexEntries(t)) {
                if (e.statistics) continue;
                int at = 0;
                for (const auto& c : e.columns) {
                    ++at;
                    r.rows.push_back({n(t.objectId), n(e.indid), n(at), n(columnId(t, c)), n(at), flag(false), flag(false)});
                }
                if (e.index)
                    for (const auto& c : e.index->includedColumns)
                        r.rows.push_back({n(t.objectId), n(e.indid), n(++at), n(columnId(t, c)), n(0), flag(true), flag(false)});
            }
        return r;
    }
    if (sys && is("stats")) {
        Relation r = relation({"object_id", "name", "stats_id", "user_created", "auto_created", "has_filter",
                               "filter_definition", "no_recompute"});
        for (const auto& [k, t] : db.tables)
            for (const auto& e : indexEntries(t)) {
                const bool filtered = e.index && !e.index->filter.empty();
                r.rows.push_back({n(t.objectId), V(e.name), n(e.indid), flag(e.statistics), flag(false), flag(filtered),
                                  filtered ? V(e.index->filter) : V(), flag(false)});
            }
        return r;
    }
    if (sys && is("stats_columns")) {
        Relation r = relation({"object_id", "stats_id", "stats_column_id", "column_id"});
        for (const auto& [k, t] : db.tables)
            for (const auto& e : indexEntries(t)) {
                int at = 0;
                for (const auto& c : e.columns) r.rows.push_back({n(t.objectId), n(e.indid), n(++at), n(columnId(t, c))});
            }
        return r;
    }
    if (sys && is("computed_columns")) {
        Relation r = relation({"object_id", "name", "column_id", "definition", "is_persisted"});
        for (const auto& [k, t] : db.tables)
            for (const auto& c : t.columns)
                if (!c.computed.empty()) r.rows.push_back({n(t.objectId), V(c.name), n(c.id), V(c.computed), flag(c.persisted)});
        return r;
    }
    if (sys && is("default_constraints")) {
        // Each constraint view carries the columns of sys.objects as well (sys.default_constraints,
        // sys.check_constraints, sys.foreign_keys, sys.key_constraints: "Columns inherited from sys.objects").
        Relation r = relation({"name", "object_id", "parent_object_id", "parent_column_id", "definition", "type", "schema_id",
                               "is_ms_shipped"});
        for (const auto& [k, t] : db.tables)
            for (const auto& d : t.defaults)
                r.rows.push_back({V(d.name), n(d.objectId), n(t.objectId), n(columnId(t, d.column)), V(d.definition), V("D"),
                                  n(1), flag(false)});
        return r;
    }
    if (sys && (is("check_constraints") || is("foreign_keys") || is("key_constraints"))) {
        Relation r = is("foreign_keys")
                         ? relation({"name", "object_id", "parent_object_id", "referenced_object_id", "is_disabled", "is_not_trusted",
                                     "type", "schema_id", "is_ms_shipped", "is_not_for_replication"})
                         : relation({"name", "object_id", "parent_object_id", "parent_column_id", "definition", "is_disabled",
                                     "is_not_trusted", "type", "schema_id", "is_ms_shipped", "is_not_for_replication"});
        for (const auto& [k, t] : db.tables)
            for (const auto& c : t.constraints) {
                if (is("foreign_keys") && c.kind == KeyConstraint::Kind::ForeignKey) {
                    const auto ref = db.tables.find(c.referencedTable);
                    r.rows.push_back({V(c.name), n(c.objectId), n(t.objectId), ref == db.tables.end() ? V() : n(ref->second.objectId),
                                      flag(!c.enabled), flag(!c.trusted), V("F"), n(1), flag(false), flag(false)});
                } else if (is("check_constraints") && c.kind == KeyConstraint::Kind::Check) {
                    r.rows.push_back({V(c.name), n(c.objectId), n(t.objectId), n(c.columns.size() == 1 ? columnId(t, c.columns[0]) : 0),
                                      V(c.definition), flag(!c.enabled), flag(!c.trusted), V("C"), n(1), flag(false),
                                      flag(false)});
                } else if (is("key_constraints") &&
                           (c.kind == KeyConstraint::Kind::PrimaryKey || c.kind == KeyConstraint::Kind::Unique)) {
                    r.rows.push_back({V(c.name), n(c.objectId), n(t.objectId), n(0), V(), flag(false), flag(false),
                                      V(c.kind == KeyConstraint::Kind::PrimaryKey ? "PK" : "UQ"), n(1), flag(false), flag(false)});
                }
            }
        return r;
    }
    if (compat && is("sysconstraints")) {
        Relation r = relation({"constid", "id", "colid", "status"});
        for (const auto& [k, t] : db.tables) {
            for (const auto& d : t.defaults) r.rows.push_back({n(d.objectId), n(t.objectId), n(columnId(t, d.column)), n(5)});
            for (const auto& c : t.constraints) {
                const int kind = c.kind == KeyConstraint::Kind::PrimaryKey ? 1 : c.kind == KeyConstraint::Kind::Unique ? 2
                                 : c.kind == KeyConstraint::Kind::ForeignKey ? 3 : 4;
                r.rows.push_back({n(c.objectId), n(t.objectId), n(c.columns.size() == 1 ? columnId(t, c.columns[0]) : 0), n(kind)});
            }
        }
        return r;
    }
    if (compat && is("sysreferences")) {
        Relation r;
        for (const char* c : {"constid", "fkeyid", "rkeyid", "keycnt"}) r.columns.push_back({c, db::ColumnType::Other, false});
        for (int i = 1; i <= 16; ++i) r.columns.push_back({"fkey" + std::to_string(i), db::ColumnType::Other, false});
        for (int i = 1; i <= 16; ++i) r.columns.push_back({"rkey" + std::to_string(i), db::ColumnType::Other, false});
        for (const auto& [k, t] : db.tables)
            for (const auto& c : t.constraints) {
                if (c.kind != KeyConstraint::Kind::ForeignKey) continue;
                const auto ref = db.tables.find(c.referencedTable);
                Row row{n(c.objectId), n(t.objectId), ref == db.tables.end() ? V() : n(ref->second.objectId),
                        n(static_cast<std::int64_t>(c.columns.size()))};
                for (std::size_t i = 0; i < 16; ++i) row.push_back(i < c.columns.size() ? n(columnId(t, c.columns[i])) : n(0));
                for (std::size_t i = 0; i < 16; ++i)
                    row.push_back(ref != db.tables.end() && i < c.referencedColumns.size() ? n(columnId(ref->second, c.referencedColumns[i])) : n(0));
                r.rows.push_back(std::move(row));
            }
        return r;
    }
    if (compat && is("sysfilegroups")) {
        Relation r = relation({"groupid", "groupname"});
        r.rows.push_back({n(1), V("PRIMARY")});
        return r;
    }
    if (info && (is("TABLES"))) {
        Relation r = relation({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"});
        for (const auto& [k, t] : db.tables) r.rows.push_back({V(db.name), V("dbo"), V(t.name), V("BASE TABLE")});
        for (const auto& [k, o] : db.objects)
            if (o.kind == ProgrammableObject::Kind::View) r.rows.push_back({V(db.name), V("dbo"), V(o.name), V("VIEW")});
        return r;
    }
    if (info && is("COLUMNS")) {
        Relation r = relation({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION", "COLUMN_DEFAULT",
                               "IS_NULLABLE", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH", "NUMERIC_PRECISION", "NUMERIC_SCALE",
                               "COLLATION_NAME"});
        for (const auto& [k, t] : db.tables)
            for (const auto& c : t.columns) {
                V def;
                for (const auto& d : t.defaults)
                    if (sameName(d.column, c.name)) def = V(d.definition);
                const bool chars = c.type.isCharacter() || c.type.isBinary();
                r.rows.push_back({V(db.name), V("dbo"), V(t.name), V(c.name), n(c.id), def, V(c.nullable ? "YES" : "NO"),
                                  V(c.type.name), chars ? n(c.type.length) : V(),
                                  c.type.isExactNumeric() || c.type.isInteger() ? n(c.type.columnPrecision()) : V(),
                                  c.type.isExactNumeric() || c.type.isInteger() ? n(*c.type.columnScale()) : V(),
                                  c.collation.empty() ? V() : V(c.collation)});
            }
        return r;
    }
    if (info && (is("CONSTRAINT_COLUMN_USAGE") || is("CONSTRAINT_TABLE_USAGE"))) {
        const bool columns = is("CONSTRAINT_COLUMN_USAGE");
        Relation r = columns ? relation({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "CONSTRAINT_CATALOG",
                                         "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME"})
                             : relation({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_CATALOG",
                                         "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME"});
        for (const auto& [k, t] : db.tables)
            for (const auto& c : t.constraints) {
                if (!columns) {
                    r.rows.push_back({V(db.name), V("dbo"), V(t.name), V(db.name), V("dbo"), V(c.name)});
                    continue;
                }
                for (const auto& col : c.columns)
                    r.rows.push_back({V(db.name), V("dbo"), V(t.name), V(col), V(db.name), V("dbo"), V(c.name)});
            }
        return r;
    }
    throw refuse::invalidObject(schema.empty() ? name : schema + "." + name);
}

}  // namespace

std::optional<Relation> catalogueView(Context& ctx, const Token& name) {
    if (name.kind != Token::Kind::Name) return std::nullopt;
    const std::string& object = name.name();
    const std::string schema = name.parts.size() >= 2 ? name.parts[name.parts.size() - 2] : std::string();
    if (sameName(object, "databases") && sameName(schema, "sys")) {
        Relation r = relation({"name", "database_id", "compatibility_level", "is_read_committed_snapshot_on", "state_desc"});
        int id = 4;
        r.rows.push_back({V("master"), n(1), n(ctx.levels.front()), flag(false), V("ONLINE")});
        r.rows.push_back({V("tempdb"), n(2), n(ctx.levels.front()), flag(false), V("ONLINE")});
        for (const auto& [k, db] : ctx.state.databases) {
            if (sameName(k, "master")) continue;
            r.rows.push_back({V(db.name), n(++id), n(db.compatibilityLevel), flag(db.readCommittedSnapshot), V("ONLINE")});
        }
        return r;
    }
    const std::string dbName = name.parts.size() >= 3 ? name.parts[name.parts.size() - 3] : std::string();
    ModelDatabase tempdb;
    const ModelDatabase* db = databaseNamed(ctx, dbName, tempdb);
    if (!db) throw refuse::databaseNotFound(dbName);
    try {
        return view(*db, schema, object);
    } catch (const RefusalError&) {
        return std::nullopt;
    }
}

std::optional<db::Value> catalogueFunction(Context& ctx, const std::string& name, const std::vector<db::Value>& args) {
    const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : V(); };
    const auto is = [&](const char* wanted) { return sameName(name, wanted); };
    ModelDatabase tempdb;
    const ModelDatabase* current = databaseNamed(ctx, "", tempdb);
    const auto findId = [&](std::int64_t id) -> std::optional<ObjectEntry> {
        ModelDatabase temp = tempdbOf(ctx);
        for (const ModelDatabase* db : {current, static_cast<const ModelDatabase*>(&temp)}) {
            if (!db) continue;
            for (const auto& o : objectsOf(*db))
                if (o.id == id) {
                    if (db == &temp && o.table) {
                        // The table lives on in the state; the copy goes.
                        ObjectEntry kept = o;
                        kept.table = nullptr;
                        for (const auto* home : {&ctx.state.globalTemps, &ctx.session.temps}) {
                            const auto it = home->find(o.name);
                            if (it != home->end()) kept.table = &it->second;
                        }
                        if (o.xtype != "U") {
                            for (const auto* home : {&ctx.state.globalTemps, &ctx.session.temps})
                                for (const auto& [k, t] : *home)
                                    if (t.objectId == o.parent) kept.table = &t;
                        }
                        return kept;
                    }
                    return o;
                }
        }
        return std::nullopt;
    };
    if (is("OBJECT_ID")) {
        if (arg(0).isNull()) return V();
        const auto tokens = tokenize(arg(0).asString());
        const Token& t = tokens.front();
        if (t.kind != Token::Kind::Name) return V();
        const std::string db = t.name().rfind('#', 0) == 0 ? std::string("tempdb")
                               : t.parts.size() >= 3 ? t.parts[t.parts.size() - 3] : std::string();
        ModelDatabase temp;
        const ModelDatabase* d = databaseNamed(ctx, db, temp);
        if (!d) return V();
        const std::string type = arg(1).isNull() ? std::string() : arg(1).asString();
        for (const auto& o : objectsOf(*d))
            if (sameName(o.name, t.name()) && (type.empty() || sameName(o.xtype, type))) return n(o.id);
        return V();
    }
    if (is("OBJECT_NAME") || is("OBJECT_SCHEMA_NAME")) {
        const auto o = findId(arg(0).asInt());
        if (!o || arg(0).isNull()) return V();
        return is("OBJECT_NAME") ? V(o->name) : V("dbo");
    }
    if (is("SCHEMA_NAME")) return V("dbo");
    if (is("DB_NAME")) return V(ctx.session.database);
    if (is("DB_ID")) {
        int id = 4;
        const std::string wanted = arg(0).isNull() ? ctx.session.database : arg(0).asString();
        for (const auto& [k, db] : ctx.state.databases)
            if (!sameName(k, "master") && (++id, sameName(k, wanted))) return n(id);
        return sameName(wanted, "master") ? n(1) : sameName(wanted, "tempdb") ? n(2) : V();
    }
    if (is("COLUMNPROPERTY") || is("COL_NAME") || is("INDEX_COL") || is("INDEXPROPERTY") || is("OBJECTPROPERTY")) {
        const ModelTable* table = nullptr;
        std::optional<ObjectEntry> object;
        if (is("INDEX_COL")) {
            const auto tokens = tokenize(arg(0).asString());
            for (const auto& o : current ? objectsOf(*current) : std::vector<ObjectEntry>{})
                if (o.xtype == "U" && sameName(o.name, tokens.front().name())) table = o.table;
        } else {
            object = findId(arg(0).asInt());
            if (object) table = object->table;
        }
        if (is("OBJECTPROPERTY")) {
            if (!object || arg(0).isNull()) return V();
            const std::string p = arg(1).asString();
            const std::string& x = object->xtype;
            if (sameName(p, "IsConstraint")) return n(x == "PK" || x == "UQ" || x == "C" || x == "F" || x == "D" ? 1 : 0);
            if (sameName(p, "IsDefaultCnst")) return n(x == "D" ? 1 : 0);
            if (sameName(p, "IsUserTable")) return n(x == "U" ? 1 : 0);
            if (sameName(p, "IsView")) return n(x == "V" ? 1 : 0);
            if (sameName(p, "IsProcedure")) return n(x == "P" ? 1 : 0);
            if (sameName(p, "CnstIsDeleteCascade") || sameName(p, "CnstIsUpdateCascade")) return n(0);
            if (sameName(p, "CnstIsDisabled") || sameName(p, "CnstIsNotTrusted")) {
                if (!table) return V();
                for (const auto& k : table->constraints)
                    if (k.objectId == object->id) return n(sameName(p, "CnstIsDisabled") ? !k.enabled : !k.trusted);
                return n(0);
            }
            return V();
        }
        if (!table) return V();
        if (is("COL_NAME")) {
            for (const auto& c : table->columns)
                if (c.id == arg(1).asInt()) return V(c.name);
            return V();
        }
        if (is("COLUMNPROPERTY")) {
            const ModelColumn* c = table->column(arg(1).asString());
            if (!c) return V();
            const std::string p = arg(2).asString();
            if (sameName(p, "Precision")) return n(c->type.columnPrecision());
            if (sameName(p, "Scale")) {
                const auto s = c->type.columnScale();
                return s ? n(*s) : V();
            }
            if (sameName(p, "AllowsNull")) return n(c->nullable ? 1 : 0);
            if (sameName(p, "IsIdentity")) return n(c->identity ? 1 : 0);
            if (sameName(p, "IsComputed")) return n(c->computed.empty() ? 0 : 1);
            if (sameName(p, "ColumnId")) return n(c->id);
            return V();
        }
        const auto entries = indexEntries(*table);
        if (is("INDEX_COL")) {
            for (const auto& e : entries)
                if (e.indid == arg(1).asInt()) {
                    const auto k = static_cast<std::size_t>(arg(2).asInt());
                    return k >= 1 && k <= e.columns.size() ? V(e.columns[k - 1]) : V();
                }
            return V();
        }
        // INDEXPROPERTY
        for (const auto& e : entries)
            if (sameName(e.name, arg(1).asString())) {
                const std::string p = arg(2).asString();
                if (sameName(p, "IsStatistics")) return n(e.statistics ? 1 : 0);
                if (sameName(p, "IsHypothetical") || sameName(p, "IsAutoStatistics")) return n(0);
                if (sameName(p, "IsUnique")) return n(e.unique ? 1 : 0);
                if (sameName(p, "IsClustered")) return n(e.clustered ? 1 : 0);
                return V();
            }
        return V();
    }
    if (is("SERVERPROPERTY")) {
        const std::string p = arg(0).asString();
        if (sameName(p, "productversion")) return V(std::to_string(ctx.major) + ".0.2000.5");
        if (sameName(p, "ProductMajorVersion")) return V(std::to_string(ctx.major));
        if (sameName(p, "Edition")) return V("Express Edition (64-bit)");
        if (sameName(p, "MachineName") || sameName(p, "ServerName")) return V("SRV");
        return V();
    }
    if (is("GETDATE")) return V(db::DateTime{46000});
    return std::nullopt;
}

}  // namespace vz::test::model
