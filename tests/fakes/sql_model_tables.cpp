#include <algorithm>

#include "fakes/sql_model_batch.h"
#include "fakes/sql_model_refusals.h"
#include "fakes/sql_model_values.h"

namespace vz::test::model {

namespace {

Token nameToken(Cursor& c) {
    if (c.peek().kind != Token::Kind::Name || isReservedWord(c.peek())) c.fail();
    return c.next();
}

std::string plainName(Cursor& c) { return nameToken(c).name(); }

std::vector<std::string> nameList(Cursor& c) {
    std::vector<std::string> names;
    c.expectSymbol("(");
    do {
        names.push_back(plainName(c));
        if (!c.accept("ASC")) c.accept("DESC");
    } while (c.acceptSymbol(","));
    c.expectSymbol(")");
    return names;
}

// Whether an expression's text names the column.
bool mentions(const std::string& text, const std::string& column) {
    for (const Token& t : tokenize(text))
        if (t.kind == Token::Kind::Name && sameName(t.name(), column)) return true;
    return false;
}

std::string wrappedText(const std::string& text) {
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        int depth = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '(') ++depth;
            if (text[i] == ')' && --depth == 0) return i + 1 == text.size() ? text : "(" + text + ")";
        }
    }
    return "(" + text + ")";
}

// A table constraint after CONSTRAINT name (or without one): PRIMARY KEY, UNIQUE, CHECK,
// FOREIGN KEY, DEFAULT ... FOR.
struct ParsedConstraint {
    KeyConstraint key;
    bool isDefault = false;
    DefaultConstraint def;
};

ParsedConstraint tableConstraint(Cursor& c, const std::string& name) {
    ParsedConstraint p;
    p.key.name = name;
    if (c.accept("PRIMARY")) {
        c.expect("KEY");
        p.key.kind = KeyConstraint::Kind::PrimaryKey;
        p.key.clustered = !c.accept("NONCLUSTERED");
        c.accept("CLUSTERED");
        p.key.columns = nameList(c);
    } else if (c.accept("UNIQUE")) {
        p.key.kind = KeyConstraint::Kind::Unique;
        p.key.clustered = c.accept("CLUSTERED");
        c.accept("NONCLUSTERED");
        p.key.columns = nameList(c);
    } else if (c.accept("CHECK")) {
        p.key.kind = KeyConstraint::Kind::Check;
        c.expectSymbol("(");
        const std::size_t start = c.position();
        parseExpression(c);
        p.key.definition = wrappedText(c.textFrom(start));
        c.expectSymbol(")");
    } else if (c.accept("FOREIGN")) {
        c.expect("KEY");
        p.key.kind = KeyConstraint::Kind::ForeignKey;
        p.key.columns = nameList(c);
        c.expect("REFERENCES");
        p.key.referencedTable = plainName(c);
        if (c.peek().isSymbol("(")) p.key.referencedColumns = nameList(c);
        while (c.accept("ON")) {
            if (!c.accept("DELETE")) c.expect("UPDATE");
            if (c.accept("NO")) c.expect("ACTION");
            else if (!c.accept("CASCADE")) c.fail();
        }
    } else if (c.accept("DEFAULT")) {
        p.isDefault = true;
        p.def.name = name;
        const std::size_t start = c.position();
        parseExpression(c);
        p.def.definition = keptDefinition(c.textFrom(start));
        c.expect("FOR");
        p.def.column = plainName(c);
    } else {
        c.fail();
    }
    // File group and index options change nothing here.
    if (c.accept("ON")) nameToken(c);
    return p;
}

std::vector<std::string> checkColumns(const ModelTable& t, const std::string& definition) {
    std::vector<std::string> out;
    for (const auto& col : t.columns)
        if (mentions(definition, col.name)) out.push_back(col.name);
    return out;
}

const char* constraintKindText(KeyConstraint::Kind k) {
    return k == KeyConstraint::Kind::Check ? "CHECK" : k == KeyConstraint::Kind::ForeignKey ? "FOREIGN KEY" : "KEY";
}

}  // namespace

ModelColumn parseColumnDefinition(Cursor& c, bool alterColumn, std::optional<std::pair<std::string, ExprPtr>>& inlineDefault) {
    ModelColumn col;
    col.name = plainName(c);
    if (!alterColumn && c.accept("AS")) {
        const std::size_t start = c.position();
        parseExpression(c);
        col.computed = wrappedText(c.textFrom(start));
        col.persisted = c.accept("PERSISTED");
        if (c.accept("NOT")) c.expect("NULL");
        return col;
    }
    col.type = parseType(c);
    for (;;) {
        if (!alterColumn && c.accept("IDENTITY")) {
            col.identity = true;
            col.nullable = false;
            if (c.acceptSymbol("(")) {
                if (c.peek().kind != Token::Kind::Number) c.fail();
                col.seed = std::stoll(c.next().value);
                c.expectSymbol(",");
                if (c.peek().kind != Token::Kind::Number) c.fail();
                col.increment = std::stoll(c.next().value);
                c.expectSymbol(")");
            }
        } else if (c.accept("COLLATE")) {
            col.collation = plainName(c);
        } else if (c.accept("NULL")) {
            col.nullable = true;
        } else if (c.peek().is("NOT") && c.peek(1).is("NULL")) {
            c.next();
            c.next();
            col.nullable = false;
        } else if (!alterColumn && (c.peek().is("CONSTRAINT") || c.peek().is("DEFAULT"))) {
            std::string name;
            if (c.accept("CONSTRAINT")) name = plainName(c);
            c.expect("DEFAULT");
            const std::size_t start = c.position();
            ExprPtr e = parseExpression(c);
            inlineDefault = std::make_pair(name + "\n" + keptDefinition(c.textFrom(start)), e);
        } else if (!alterColumn && c.accept("ROWGUIDCOL")) {
        } else {
            break;
        }
    }
    if (col.type.isRowVersion()) col.nullable = false;
    if (col.collation.empty() && col.type.isCharacter()) col.collation = "SQL_Czech_CP1250_CI_AS";
    return col;
}

namespace {

// Adds a column to a table with its rows' values: the default for NOT NULL columns (and for
// every row when asked), the identity's next values, null otherwise.
void addColumn(Context& ctx, QueryHost& host, ModelTable& t, const Token& tableName, ModelColumn col,
               const std::optional<std::pair<std::string, ExprPtr>>& inlineDefault) {
    if (t.columnIndex(col.name) >= 0) {
        // Error 2705 (events and errors 2000-2999).
        throw RefusalError({{2705, 16, "42S21",
                             "Column names in each table must be unique. Column name '" + col.name + "' in table '" +
                                 t.name + "' is specified more than once."}},
                           false);
    }
    std::string defaultName, definition;
    if (inlineDefault) {
        const auto cut = inlineDefault->first.find('\n');
        defaultName = inlineDefault->first.substr(0, cut);
        definition = inlineDefault->first.substr(cut + 1);
        if (defaultName.empty()) defaultName = "DF__" + t.name.substr(0, 9) + "__" + col.name.substr(0, 5) + "__" + std::to_string(ctx.state.nextObjectId);
        if (t.name.rfind('#', 0) != 0 && ctx.objectExists(ctx.database(ctx.databaseOf(tableName)), defaultName))
            throw RefusalError({{2714, 16, "42S01", "There is already an object named '" + defaultName + "' in the database."},
                                {1750, 16, "42000", "Could not create constraint or index. See previous errors."}},
                               false);
    }
    if (!t.rows.empty() && !col.nullable && !inlineDefault && !col.identity && col.computed.empty() &&
        !col.type.isRowVersion())
        throw refuse::notNullColumnOnRows(col.name, t.name);
    if (!col.computed.empty() && col.type.name.empty()) {
        // A computed column takes the type of its expression: here that of the first column it
        // computes from (int when it names none).
        col.type = SqlType{"int"};
        for (const auto& other : t.columns)
            if (mentions(col.computed, other.name)) {
                col.type = other.type;
                break;
            }
    }
    std::vector<db::Value> values(t.rows.size());
    if (col.identity) {
        std::int64_t next = col.seed;
        for (auto& v : values) {
            v = convertTo(db::Value(next), col.type, StoreTarget{});
            next += col.increment;
        }
        t.identityLast = next - col.increment;
        t.identityUsed = !t.rows.empty();
    } else if (inlineDefault && !col.nullable && col.computed.empty()) {
        const db::Value v = convertTo(defaultValue(definition, host), col.type,
                                      StoreTarget{ctx.qualified(tableName), col.name, ctx.verboseTruncation(tableName)});
        for (auto& value : values) value = v;
    } else if (col.type.isRowVersion()) {
        std::int64_t n = 1;
        for (auto& v : values) v = db::Value(n++);
    }
    col.id = ++t.maxColumnIdUsed;
    t.columns.push_back(col);
    for (std::size_t i = 0; i < t.rows.size(); ++i) t.rows[i].push_back(values[i]);
    if (inlineDefault) t.defaults.push_back({defaultName, col.name, definition, ctx.newObjectId()});
}

// Whether every row satisfies the check or foreign key (an unknown result passes).
std::string violatingColumn(Context& ctx, QueryHost& host, const ModelTable& t, const KeyConstraint& k, bool& violated) {
    violated = false;
    if (k.kind == KeyConstraint::Kind::Check) {
        const Relation rel = tableRelation(ctx, t, host);
        const auto tokens = tokenize(k.definition);
        Cursor c(tokens);
        const ExprPtr e = parseExpression(c);
        for (const auto& row : rel.rows) {
            const db::Value v = evaluateOnRow(e, rel, row, host);
            if (!v.isNull() && kindOf(v) == ValueKind::Bit && !v.asBool()) violated = true;
        }
        return k.columns.size() == 1 ? k.columns[0] : std::string();
    }
    if (k.kind == KeyConstraint::Kind::ForeignKey) {
        Token ref;
        ref.kind = Token::Kind::Name;
        ref.parts = {k.referencedTable};
        ref.text = k.referencedTable;
        const ModelTable* target = ctx.findTable(ref);
        if (!target) return {};
        for (const auto& row : t.rows) {
            bool anyNull = false;
            std::vector<db::Value> key;
            for (const auto& col : k.columns) {
                key.push_back(row[static_cast<std::size_t>(t.columnIndex(col))]);
                anyNull = anyNull || key.back().isNull();
            }
            if (anyNull) continue;
            bool found = false;
            for (const auto& other : target->rows) {
                bool same = true;
                for (std::size_t i = 0; i < key.size() && same; ++i) {
                    const int at = target->columnIndex(k.referencedColumns.size() > i ? k.referencedColumns[i] : k.columns[i]);
                    same = at >= 0 && !other[static_cast<std::size_t>(at)].isNull() &&
                           compareValues(other[static_cast<std::size_t>(at)], key[i]) == 0;
                }
                found = found || same;
            }
            if (!found) violated = true;
        }
        return k.referencedColumns.size() == 1 ? k.referencedColumns[0] : std::string();
    }
    return {};
}

void validate(Context& ctx, QueryHost& host, const ModelTable& t, const Token& tableName, const KeyConstraint& k) {
    bool violated = false;
    const std::string column = violatingColumn(ctx, host, t, k, violated);
    if (!violated) return;
    const std::string table = k.kind == KeyConstraint::Kind::ForeignKey ? "dbo." + k.referencedTable : "dbo." + t.name;
    throw refuse::constraintConflict("ALTER TABLE", constraintKindText(k.kind), k.name, ctx.databaseOf(tableName), table,
                                     column);
}

void addConstraint(Context& ctx, QueryHost& host, ModelTable& t, const Token& tableName, ParsedConstraint p, bool withCheck) {
    const bool temp = t.name.rfind('#', 0) == 0;
    ModelDatabase* db = temp ? nullptr : &ctx.database(ctx.databaseOf(tableName));
    const std::string& name = p.isDefault ? p.def.name : p.key.name;
    if (db && ctx.objectExists(*db, name))
        throw RefusalError({{2714, 16, "42S01", "There is already an object named '" + name + "' in the database."},
                            {1750, 16, "42000", "Could not create constraint or index. See previous errors."}},
                           false);
    if (p.isDefault) {
        const int at = t.columnIndex(p.def.column);
        if (at < 0) throw refuse::invalidColumn(p.def.column);
        for (const auto& d : t.defaults)
            if (sameName(d.column, p.def.column))
                // Error 1781 (events and errors 1000-1999).
                throw RefusalError({{1781, 16, "42000", "Column already has a DEFAULT bound to it."},
                                    {1750, 16, "42000", "Could not create constraint or index. See previous errors."}},
                                   false);
        p.def.column = t.columns[static_cast<std::size_t>(at)].name;
        p.def.objectId = ctx.newObjectId();
        t.defaults.push_back(p.def);
        return;
    }
    KeyConstraint k = p.key;
    if (k.name.empty())
        k.name = std::string(k.kind == KeyConstraint::Kind::PrimaryKey ? "PK__" : k.kind == KeyConstraint::Kind::Unique ? "UQ__" : k.kind == KeyConstraint::Kind::Check ? "CK__" : "FK__") +
                 t.name + "__" + std::to_string(ctx.state.nextObjectId);
    if (k.kind == KeyConstraint::Kind::Check) k.columns = checkColumns(t, k.definition);
    for (const auto& col : k.columns)
        if (t.columnIndex(col) < 0) throw refuse::invalidColumn(col);
    if (k.kind == KeyConstraint::Kind::PrimaryKey || k.kind == KeyConstraint::Kind::Unique) {
        for (std::size_t a = 0; a < t.rows.size(); ++a)
            for (std::size_t b = a + 1; b < t.rows.size(); ++b) {
                bool same = true;
                for (const auto& col : k.columns) {
                    const auto i = static_cast<std::size_t>(t.columnIndex(col));
                    same = same && !t.rows[a][i].isNull() && !t.rows[b][i].isNull() &&
                           compareValues(t.rows[a][i], t.rows[b][i]) == 0;
                }
                // Error 1505 (events and errors 1000-1999).
                if (same)
                    throw RefusalError({{1505, 16, "23000",
                                         "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found "
                                         "for the object name 'dbo." + t.name + "' and the index name '" + k.name + "'."},
                                        {1750, 16, "42000", "Could not create constraint or index. See previous errors."}},
                                       false);
            }
    }
    if (withCheck) validate(ctx, host, t, tableName, k);
    k.enabled = true;
    k.trusted = withCheck || k.kind == KeyConstraint::Kind::PrimaryKey || k.kind == KeyConstraint::Kind::Unique;
    k.objectId = ctx.newObjectId();
    t.constraints.push_back(k);
}

// The objects that stop an ALTER COLUMN or DROP COLUMN of the column (5074 names each).
std::vector<std::pair<std::string, std::string>> dependents(Context& ctx, const ModelTable& t, const Token& tableName,
                                                            const ModelColumn& current, const ModelColumn* changed) {
    std::vector<std::pair<std::string, std::string>> out;
    // ALTER TABLE, ALTER COLUMN: an index or statistics may stay when a varchar, nvarchar or
    // varbinary column keeps its type and does not shrink; a default, check or unique
    // constraint when only the length, precision or scale changes.
    const bool sameType = changed && sameName(changed->type.name, current.type.name);
    const bool variable = sameName(current.type.name, "varchar") || sameName(current.type.name, "nvarchar") ||
                          sameName(current.type.name, "varbinary");
    const bool grows = sameType && (changed->type.length == -1 ||
                                    (current.type.length != -1 && changed->type.length >= current.type.length));
    for (const auto& ix : t.indexes) {
        bool uses = false;
        for (const auto& col : ix.keyColumns) uses = uses || sameName(col, current.name);
        for (const auto& col : ix.includedColumns) uses = uses || sameName(col, current.name);
        uses = uses || (!ix.filter.empty() && mentions(ix.filter, current.name));
        if (uses && !(changed && variable && grows)) out.emplace_back("index", ix.name);
    }
    for (const auto& st : t.statistics) {
        bool uses = false;
        for (const auto& col : st.columns) uses = uses || sameName(col, current.name);
        if (uses && !(changed && variable && grows)) out.emplace_back("statistics", st.name);
    }
    for (const auto& d : t.defaults)
        if (sameName(d.column, current.name) && !(changed && sameType)) out.emplace_back("object", d.name);
    for (const auto& k : t.constraints) {
        bool uses = false;
        for (const auto& col : k.columns) uses = uses || sameName(col, current.name);
        if (!uses) continue;
        const bool lengthOnly = changed && sameType && variable &&
                                (k.kind == KeyConstraint::Kind::Check || k.kind == KeyConstraint::Kind::Unique);
        if (!lengthOnly) out.emplace_back("object", k.name);
    }
    for (const auto& col : t.columns)
        if (!col.computed.empty() && !sameName(col.name, current.name) && mentions(col.computed, current.name))
            out.emplace_back("column", col.name);
    // Foreign keys of other tables that reference the column, and schema-bound modules.
    if (t.name.rfind('#', 0) != 0) {
        ModelDatabase& db = ctx.database(ctx.databaseOf(tableName));
        for (const auto& [otherName, other] : db.tables)
            for (const auto& k : other.constraints)
                if (k.kind == KeyConstraint::Kind::ForeignKey && sameName(k.referencedTable, t.name))
                    for (const auto& col : k.referencedColumns)
                        if (sameName(col, current.name)) out.emplace_back("object", k.name);
        for (const auto& [objectName, object] : db.objects) {
            if (!object.schemaBound) continue;
            bool table = false;
            for (const auto& r : object.references) table = table || sameName(r, t.name);
            if (table && mentions(object.text, current.name)) out.emplace_back("object", object.name);
        }
    }
    return out;
}

void alterColumn(Context& ctx, ModelTable& t, const Token& tableName, const ModelColumn& wanted) {
    const int at = t.columnIndex(wanted.name);
    if (at < 0) throw refuse::columnNotInTable(wanted.name, t.name);
    ModelColumn& current = t.columns[static_cast<std::size_t>(at)];
    // Error 4928 (events and errors 4000-4999): a computed column cannot be altered.
    if (!current.computed.empty())
        throw RefusalError({{4928, 16, "42000", "Cannot alter column '" + current.name + "' because it is 'COMPUTED'."}}, false);
    const auto deps = dependents(ctx, t, tableName, current, &wanted);
    if (!deps.empty()) throw refuse::dependentObjects("ALTER TABLE ALTER COLUMN", current.name, deps);
    // Every value converted first: the column changes only when all of them fit.
    std::vector<db::Value> converted;
    const StoreTarget target{ctx.qualified(tableName), current.name, ctx.verboseTruncation(tableName)};
    for (const auto& row : t.rows) {
        const db::Value& v = row[static_cast<std::size_t>(at)];
        if (v.isNull() && !wanted.nullable) throw refuse::nullIntoNotNull(current.name, ctx.qualified(tableName), "UPDATE");
        converted.push_back(convertTo(v, wanted.type, target));
    }
    for (std::size_t i = 0; i < t.rows.size(); ++i) t.rows[i][static_cast<std::size_t>(at)] = converted[i];
    current.type = wanted.type;
    current.nullable = wanted.nullable;
    current.collation = wanted.collation;
}

void dropColumn(Context& ctx, ModelTable& t, const Token& tableName, const std::string& name) {
    const int at = t.columnIndex(name);
    // Error 4924 names ALTER TABLE DROP COLUMN too (events and errors 4000-4999).
    if (at < 0)
        throw RefusalError({{4924, 16, "42000", "ALTER TABLE DROP COLUMN failed because column '" + name +
                                                    "' does not exist in table '" + t.name + "'."}},
                           false);
    const ModelColumn current = t.columns[static_cast<std::size_t>(at)];
    const auto deps = dependents(ctx, t, tableName, current, nullptr);
    if (!deps.empty()) throw refuse::dependentObjects("ALTER TABLE DROP COLUMN", current.name, deps);
    t.columns.erase(t.columns.begin() + at);
    for (auto& row : t.rows) row.erase(row.begin() + at);
}

void dropConstraint(Context& ctx, ModelTable& t, const std::string& name) {
    (void)ctx;
    for (auto it = t.defaults.begin(); it != t.defaults.end(); ++it)
        if (sameName(it->name, name)) {
            t.defaults.erase(it);
            return;
        }
    for (auto it = t.constraints.begin(); it != t.constraints.end(); ++it)
        if (sameName(it->name, name)) {
            t.constraints.erase(it);
            return;
        }
    throw refuse::notAConstraint(name);
}

void switchConstraints(Context& ctx, QueryHost& host, ModelTable& t, const Token& tableName, const std::vector<std::string>& names,
                       bool all, bool check, bool withCheck) {
    std::vector<KeyConstraint*> chosen;
    for (auto& k : t.constraints) {
        if (k.kind != KeyConstraint::Kind::Check && k.kind != KeyConstraint::Kind::ForeignKey) continue;
        bool named = all;
        for (const auto& n : names) named = named || sameName(n, k.name);
        if (named) chosen.push_back(&k);
    }
    for (const auto& n : names) {
        bool found = false;
        for (const auto& k : t.constraints) found = found || sameName(k.name, n);
        // Error 4917 (events and errors 4000-4999).
        if (!found) throw RefusalError({{4917, 16, "42000", "Constraint '" + n + "' does not exist."}, {4916, 16, "42000", "Could not enable or disable the constraint. See previous errors."}}, false);
    }
    if (check && withCheck)
        for (KeyConstraint* k : chosen) validate(ctx, host, t, tableName, *k);
    for (KeyConstraint* k : chosen) {
        k->enabled = check;
        // ALTER TABLE (Transact-SQL), WITH CHECK | WITH NOCHECK: a re-enabled constraint is not
        // validated unless WITH CHECK is given, and stays not trusted (is_not_trusted).
        if (!check) k->trusted = false;
        else if (withCheck) k->trusted = true;
    }
}

}  // namespace

BatchRun::Action BatchRun::createTable(Cursor& c) {
    c.expect("CREATE");
    c.expect("TABLE");
    const Token name = nameToken(c);
    c.expectSymbol("(");
    struct ColumnPart {
        ModelColumn column;
        std::optional<std::pair<std::string, ExprPtr>> inlineDefault;
    };
    std::vector<ColumnPart> columns;
    std::vector<ParsedConstraint> constraints;
    do {
        if (c.peek().is("CONSTRAINT") || c.peek().is("PRIMARY") || c.peek().is("UNIQUE") || c.peek().is("CHECK") ||
            c.peek().is("FOREIGN")) {
            std::string cname;
            if (c.accept("CONSTRAINT")) cname = plainName(c);
            constraints.push_back(tableConstraint(c, cname));
            continue;
        }
        ColumnPart part;
        part.column = parseColumnDefinition(c, false, part.inlineDefault);
        // A column's own key: PRIMARY KEY / UNIQUE after its definition.
        if (c.peek().is("PRIMARY") || c.peek().is("UNIQUE")) {
            ParsedConstraint p = tableConstraint(c, "");
            constraints.push_back(p);
        }
        columns.push_back(std::move(part));
    } while (c.acceptSymbol(","));
    c.expectSymbol(")");
    if (c.accept("ON")) nameToken(c);
    return [this, name, columns, constraints] {
        Named<ModelTable>& home = ctx_.tableHome(name);
        const std::string& object = name.name();
        if (home.count(object) || (object.rfind('#', 0) != 0 && ctx_.objectExists(ctx_.database(ctx_.databaseOf(name)), object)))
            throw refuse::objectExists(object);
        ModelTable t;
        t.name = object;
        t.objectId = ctx_.newObjectId();
        for (const auto& part : columns) addColumn(ctx_, *this, t, name, part.column, part.inlineDefault);
        for (const auto& p : constraints) addConstraint(ctx_, *this, t, name, p, true);
        int identities = 0;
        for (const auto& col : t.columns) identities += col.identity ? 1 : 0;
        // Error 2744 (events and errors 2000-2999): one identity column per table.
        if (identities > 1)
            throw RefusalError({{2744, 16, "42000", "Multiple identity columns specified for table '" + object +
                                                        "'. Only one identity column per table is allowed."}},
                               false);
        home[object] = std::move(t);
        if (object.rfind("##", 0) == 0) ctx_.session.createdGlobals.push_back(object);
    };
}

BatchRun::Action BatchRun::alterTable(Cursor& c) {
    c.expect("ALTER");
    c.expect("TABLE");
    const Token name = nameToken(c);
    bool withCheck = true, withSpecified = false;
    if (c.peek().is("WITH") && (c.peek(1).is("CHECK") || c.peek(1).is("NOCHECK"))) {
        c.next();
        withSpecified = true;
        withCheck = c.next().is("CHECK");
    }
    if (c.peek().is("CHECK") || c.peek().is("NOCHECK")) {
        const bool check = c.next().is("CHECK");
        c.expect("CONSTRAINT");
        std::vector<std::string> names;
        bool all = false;
        if (c.accept("ALL")) {
            all = true;
        } else {
            do names.push_back(plainName(c));
            while (c.acceptSymbol(","));
        }
        // Re-enabling validates the rows only when WITH CHECK is written.
        const bool validate = withSpecified && withCheck;
        return [this, name, names, all, check, validate] {
            switchConstraints(ctx_, *this, ctx_.table(name), name, names, all, check, validate);
        };
    }
    if (c.accept("ADD")) {
        struct Part {
            bool isColumn = false;
            ModelColumn column;
            std::optional<std::pair<std::string, ExprPtr>> inlineDefault;
            ParsedConstraint constraint;
        };
        std::vector<Part> parts;
        do {
            Part p;
            if (c.peek().is("CONSTRAINT") || c.peek().is("PRIMARY") || c.peek().is("UNIQUE") || c.peek().is("CHECK") ||
                c.peek().is("FOREIGN")) {
                std::string cname;
                if (c.accept("CONSTRAINT")) cname = plainName(c);
                p.constraint = tableConstraint(c, cname);
            } else {
                p.isColumn = true;
                p.column = parseColumnDefinition(c, false, p.inlineDefault);
            }
            parts.push_back(std::move(p));
        } while (c.acceptSymbol(","));
        const bool check = !withSpecified || withCheck;
        return [this, name, parts, check] {
            ModelTable& t = ctx_.table(name);
            ModelTable changed = t;   // all parts or none
            for (const auto& p : parts) {
                if (p.isColumn) addColumn(ctx_, *this, changed, name, p.column, p.inlineDefault);
                else addConstraint(ctx_, *this, changed, name, p.constraint, check);
            }
            t = std::move(changed);
        };
    }
    if (c.accept("ALTER")) {
        c.expect("COLUMN");
        std::optional<std::pair<std::string, ExprPtr>> unused;
        const ModelColumn column = parseColumnDefinition(c, true, unused);
        return [this, name, column] { alterColumn(ctx_, ctx_.table(name), name, column); };
    }
    if (c.accept("DROP")) {
        std::vector<std::pair<bool, std::string>> drops;   // column?, name
        bool isColumn = false;
        do {
            if (c.accept("COLUMN")) isColumn = true;
            else if (c.accept("CONSTRAINT")) isColumn = false;
            drops.emplace_back(isColumn, plainName(c));
        } while (c.acceptSymbol(","));
        return [this, name, drops] {
            ModelTable& t = ctx_.table(name);
            ModelTable changed = t;
            for (const auto& [column, object] : drops) {
                if (column) dropColumn(ctx_, changed, name, object);
                else dropConstraint(ctx_, changed, object);
            }
            t = std::move(changed);
        };
    }
    c.fail();
}

BatchRun::Action BatchRun::dropTable(Cursor& c) {
    c.expect("DROP");
    c.expect("TABLE");
    bool ifExists = false;
    if (c.peek().is("IF") && c.peek(1).is("EXISTS")) {
        c.next();
        c.next();
        ifExists = true;
    }
    std::vector<Token> names;
    do names.push_back(nameToken(c));
    while (c.acceptSymbol(","));
    return [this, names, ifExists] {
        for (const Token& name : names) {
            ModelTable* t = ctx_.findTable(name);
            if (!t) {
                if (ifExists) continue;
                throw refuse::cannotDropTable(name.name());
            }
            if (name.name().rfind('#', 0) != 0) {
                ModelDatabase& db = ctx_.database(ctx_.databaseOf(name));
                for (const auto& [otherName, other] : db.tables) {
                    if (sameName(otherName, t->name)) continue;
                    for (const auto& k : other.constraints)
                        // Error 3726 (events and errors 3000-3999).
                        if (k.kind == KeyConstraint::Kind::ForeignKey && sameName(k.referencedTable, t->name))
                            throw RefusalError({{3726, 16, "42000", "Could not drop object 'dbo." + t->name +
                                                                        "' because it is referenced by a FOREIGN KEY constraint."}},
                                               false);
                }
                for (const auto& [objectName, object] : db.objects)
                    for (const auto& r : object.references)
                        if (object.schemaBound && sameName(r, t->name))
                            throw refuse::referencedObject("DROP TABLE", "dbo." + t->name, object.name);
            }
            std::string dropped = t->name;
            ctx_.tableHome(name).erase(dropped);
            if (sameName(ctx_.session.identityInsert, ctx_.databaseOf(name) + "." + dropped)) ctx_.session.identityInsert.clear();
        }
    };
}

BatchRun::Action BatchRun::createIndex(Cursor& c) {
    c.expect("CREATE");
    ModelIndex ix;
    ix.unique = c.accept("UNIQUE");
    if (c.accept("CLUSTERED")) ix.clustered = true;
    else c.accept("NONCLUSTERED");
    c.expect("INDEX");
    ix.name = plainName(c);
    c.expect("ON");
    const Token table = nameToken(c);
    ix.keyColumns = nameList(c);
    if (c.accept("INCLUDE")) ix.includedColumns = nameList(c);
    if (c.accept("WHERE")) {
        const std::size_t start = c.position();
        parseExpression(c);
        ix.filter = wrappedText(c.textFrom(start));
    }
    if (c.accept("WITH")) {
        c.expectSymbol("(");
        while (!c.atEnd() && !c.peek().isSymbol(")")) c.next();
        c.expectSymbol(")");
    }
    if (c.accept("ON")) nameToken(c);
    return [this, table, ix] {
        ModelTable& t = ctx_.table(table);
        for (const auto& other : t.indexes)
            if (sameName(other.name, ix.name)) throw refuse::indexExists(ix.name, t.name);
        for (const auto& other : t.statistics)
            if (sameName(other.name, ix.name)) throw refuse::indexExists(ix.name, t.name);
        ModelIndex added = ix;
        for (auto* list : {&added.keyColumns, &added.includedColumns})
            for (auto& col : *list) {
                const int at = t.columnIndex(col);
                // Error 1911 (events and errors 1000-1999).
                if (at < 0)
                    throw RefusalError({{1911, 16, "42000", "Column name '" + col + "' does not exist in the target table or view."}}, false);
                col = t.columns[static_cast<std::size_t>(at)].name;
            }
        int highest = 1;
        for (const auto& other : t.indexes) highest = std::max(highest, other.indexId);
        added.indexId = added.clustered ? 1 : highest + 1;
        t.indexes.push_back(added);
    };
}

BatchRun::Action BatchRun::dropIndex(Cursor& c) {
    c.expect("DROP");
    c.expect("INDEX");
    Token first = nameToken(c);
    std::string index;
    Token table;
    if (c.accept("ON")) {
        index = first.name();
        table = nameToken(c);
    } else {
        if (first.parts.size() < 2) c.fail();
        index = first.parts.back();
        table = first;
        table.parts.pop_back();
        table.text = table.parts.back();
    }
    return [this, table, index] {
        ModelTable* t = ctx_.findTable(table);
        if (!t) throw refuse::indexNotFound(index, table.name());
        for (auto it = t->indexes.begin(); it != t->indexes.end(); ++it)
            if (sameName(it->name, index)) {
                t->indexes.erase(it);
                return;
            }
        throw refuse::indexNotFound(index, t->name);
    };
}

BatchRun::Action BatchRun::createStatistics(Cursor& c) {
    c.expect("CREATE");
    c.expect("STATISTICS");
    ModelStatistics st;
    st.name = plainName(c);
    c.expect("ON");
    const Token table = nameToken(c);
    st.columns = nameList(c);
    if (c.accept("WITH"))
        while (!c.atEnd() && !startsStatement(c.peek())) c.next();
    return [this, table, st] {
        ModelTable& t = ctx_.table(table);
        for (const auto& other : t.statistics)
            if (sameName(other.name, st.name)) throw refuse::indexExists(st.name, t.name);
        for (const auto& col : st.columns)
            if (t.columnIndex(col) < 0) throw refuse::invalidColumn(col);
        t.statistics.push_back(st);
    };
}

BatchRun::Action BatchRun::dropStatistics(Cursor& c) {
    c.expect("DROP");
    c.expect("STATISTICS");
    const Token first = nameToken(c);
    if (first.parts.size() < 2) c.fail();
    Token table = first;
    table.parts.pop_back();
    table.text = table.parts.back();
    const std::string name = first.parts.back();
    return [this, table, name] {
        ModelTable& t = ctx_.table(table);
        for (auto it = t.statistics.begin(); it != t.statistics.end(); ++it)
            if (sameName(it->name, name)) {
                t.statistics.erase(it);
                return;
            }
        // Error 3701 for statistics too (events and errors 3000-3999).
        throw RefusalError({{3701, 11, "42S02", "Cannot drop the statistics '" + t.name + "." + name +
                                                    "', because it does not exist or you do not have permission."}},
                           false);
    };
}

}  // namespace vz::test::model
