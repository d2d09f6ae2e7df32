#include "fakes/sql_model_batch.h"
#include "fakes/sql_model_refusals.h"
#include "fakes/sql_model_values.h"

namespace vz::test::model {

namespace {

Token tableName(Cursor& c) {
    if (c.peek().kind != Token::Kind::Name || isReservedWord(c.peek())) c.fail();
    return c.next();
}

SqlType typeOfValues(const Relation& r, std::size_t column) {
    if (column < r.types.size()) return r.types[column];
    for (const auto& row : r.rows) {
        const db::Value& v = row[column];
        switch (kindOf(v)) {
            case ValueKind::Null: continue;
            case ValueKind::Integer: return SqlType{"int"};
            case ValueKind::Bit: return SqlType{"bit"};
            case ValueKind::Float: return SqlType{"float"};
            case ValueKind::Decimal: return SqlType{"numeric", 0, 38, 10};
            case ValueKind::DateTime: return SqlType{"datetime"};
            case ValueKind::Binary: return SqlType{"varbinary", -1};
            default: return SqlType{"nvarchar", -1};
        }
    }
    return SqlType{"int"};
}

// Whether a row violates a primary or unique key with the rows already there.
bool duplicates(const ModelTable& t, const KeyConstraint& k, const std::vector<std::vector<db::Value>>& rows,
                const std::vector<db::Value>& row) {
    for (const auto& other : rows) {
        bool same = true;
        for (const auto& col : k.columns) {
            const auto i = static_cast<std::size_t>(t.columnIndex(col));
            same = same && !row[i].isNull() && !other[i].isNull() && compareValues(row[i], other[i]) == 0;
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

void BatchRun::finishSelect(const SelectQuery& q, Relation r) {
    if (!q.items.empty() && !q.items[0].variable.empty()) return;
    if (!q.into) {
        result(std::move(r));
        return;
    }
    const Token& name = *q.into;
    Named<ModelTable>& home = ctx_.tableHome(name);
    if (home.count(name.name())) throw refuse::objectExists(name.name());
    ModelTable t;
    t.name = name.name();
    t.objectId = ctx_.newObjectId();
    for (std::size_t i = 0; i < r.columns.size(); ++i) {
        ModelColumn col;
        col.name = r.columns[i].name;
        col.type = typeOfValues(r, i);
        col.id = ++t.maxColumnIdUsed;
        t.columns.push_back(col);
    }
    t.rows = std::move(r.rows);
    home[t.name] = std::move(t);
    if (name.name().rfind("##", 0) == 0) ctx_.session.createdGlobals.push_back(name.name());
}

BatchRun::Action BatchRun::insert(Cursor& c) {
    c.expect("INSERT");
    c.accept("INTO");
    const Token target = tableName(c);
    std::vector<std::string> columns;
    if (c.acceptSymbol("(")) {
        do {
            if (c.peek().kind != Token::Kind::Name) c.fail();
            columns.push_back(c.next().name());
        } while (c.acceptSymbol(","));
        c.expectSymbol(")");
    }
    SelectPtr source;
    std::vector<std::vector<ExprPtr>> values;
    if (c.accept("VALUES")) {
        do {
            c.expectSymbol("(");
            std::vector<ExprPtr> row;
            do {
                if (c.accept("DEFAULT")) row.push_back(nullptr);
                else row.push_back(parseExpression(c));
            } while (c.acceptSymbol(","));
            c.expectSymbol(")");
            values.push_back(std::move(row));
        } while (c.acceptSymbol(","));
    } else if (c.peek().is("SELECT")) {
        source = parseSelect(c);
    } else if (c.accept("DEFAULT")) {
        c.expect("VALUES");
        values.emplace_back();
    } else {
        c.fail();
    }
    return [this, target, columns, source, values] {
        ModelTable& t = ctx_.table(target);
        // The columns the values go to: the list, or every column that takes a value.
        std::vector<int> at;
        if (columns.empty()) {
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                const ModelColumn& col = t.columns[i];
                if (col.identity || !col.computed.empty() || col.type.isRowVersion()) continue;
                at.push_back(static_cast<int>(i));
            }
        } else {
            for (const auto& name : columns) {
                const int i = t.columnIndex(name);
                if (i < 0) throw refuse::invalidColumn(name);
                at.push_back(i);
            }
        }
        const std::string key = ctx_.databaseOf(target) + "." + t.name;
        const bool identityInsert = sameName(ctx_.session.identityInsert, key);
        bool explicitIdentity = false;
        for (int i : at) {
            const ModelColumn& col = t.columns[static_cast<std::size_t>(i)];
            if (!col.computed.empty()) throw refuse::computedColumn(col.name);
            if (col.type.isRowVersion()) throw refuse::rowversionColumn();
            if (col.identity) {
                if (!identityInsert) throw refuse::identityInsertOff(t.name);
                explicitIdentity = true;
            }
        }
        // Error 545 (events and errors 0-999): IDENTITY_INSERT ON asks for the identity's value.
        bool hasIdentity = false;
        for (const auto& col : t.columns) hasIdentity = hasIdentity || col.identity;
        if (identityInsert && hasIdentity && !explicitIdentity)
            throw RefusalError({{545, 16, "23000", "Explicit value must be specified for identity column in table '" + t.name +
                                                       "' either when IDENTITY_INSERT is set to ON or when a replication user is inserting into a NOT FOR REPLICATION identity column."}},
                               false);

        std::vector<std::vector<db::Value>> incoming;
        if (source) {
            Relation r = runSelect(*source, *this);
            if (r.columns.size() != at.size())
                // Error 120/121 (events and errors 0-999).
                throw RefusalError({{r.columns.size() < at.size() ? 120L : 121L, 15, "21S01",
                                     r.columns.size() < at.size()
                                         ? "The select list for the INSERT statement contains fewer items than the insert list. The number of SELECT values must match the number of INSERT columns."
                                         : "The select list for the INSERT statement contains more items than the insert list. The number of SELECT values must match the number of INSERT columns."}},
                                   true);
            incoming = std::move(r.rows);
        } else {
            for (const auto& row : values) {
                if (row.size() != at.size() && !(row.empty() && at.empty()))
                    throw RefusalError({{110, 15, "21S01", "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."}}, true);
                std::vector<db::Value> v;
                for (const auto& e : row) v.push_back(e ? evaluate(e, *this) : db::Value());
                incoming.push_back(std::move(v));
            }
        }

        // Every row made first: the table changes only when all of them go in.
        std::vector<std::vector<db::Value>> made;
        std::int64_t identity = t.identityLast;
        bool identityUsed = t.identityUsed;
        const bool verbose = ctx_.verboseTruncation(target);
        const std::string qualified = ctx_.qualified(target);
        for (const auto& in : incoming) {
            std::vector<db::Value> row(t.columns.size());
            std::vector<bool> given(t.columns.size(), false);
            for (std::size_t k = 0; k < at.size(); ++k) {
                const auto i = static_cast<std::size_t>(at[k]);
                row[i] = convertTo(in[k], t.columns[i].type, StoreTarget{qualified, t.columns[i].name, verbose});
                given[i] = true;
            }
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                const ModelColumn& col = t.columns[i];
                if (col.identity) {
                    if (given[i]) {
                        const std::int64_t v = row[i].asInt();
                        if (!identityUsed || (col.increment > 0 ? v > identity : v < identity)) identity = v;
                        identityUsed = true;
                    } else {
                        identity = identityUsed ? identity + col.increment : col.seed;
                        identityUsed = true;
                        row[i] = convertTo(db::Value(identity), col.type, StoreTarget{qualified, col.name, verbose});
                    }
                    continue;
                }
                if (given[i] || !col.computed.empty()) continue;
                if (col.type.isRowVersion()) {
                    row[i] = db::Value(static_cast<std::int64_t>(ctx_.state.nextObjectId++));
                    continue;
                }
                for (const auto& d : t.defaults)
                    if (sameName(d.column, col.name))
                        row[i] = convertTo(defaultValue(d.definition, *this), col.type, StoreTarget{qualified, col.name, verbose});
            }
            for (std::size_t i = 0; i < t.columns.size(); ++i)
                if (row[i].isNull() && !t.columns[i].nullable && t.columns[i].computed.empty())
                    throw refuse::nullIntoNotNull(t.columns[i].name, qualified, "INSERT");
            made.push_back(std::move(row));
        }
        ModelTable changed = t;
        for (auto& row : made) {
            for (const auto& k : changed.constraints) {
                if ((k.kind == KeyConstraint::Kind::PrimaryKey || k.kind == KeyConstraint::Kind::Unique) &&
                    duplicates(changed, k, changed.rows, row))
                    throw refuse::duplicateKey(k.name, "dbo." + t.name);
            }
            changed.rows.push_back(std::move(row));
        }
        // Enabled checks hold for the new rows.
        const Relation rel = tableRelation(ctx_, changed, *this);
        for (const auto& k : changed.constraints) {
            if (k.kind != KeyConstraint::Kind::Check || !k.enabled) continue;
            const auto tokens = tokenize(k.definition);
            Cursor cc(tokens);
            const ExprPtr e = parseExpression(cc);
            for (std::size_t r = t.rows.size(); r < rel.rows.size(); ++r) {
                const db::Value v = evaluateOnRow(e, rel, rel.rows[r], *this);
                if (!v.isNull() && kindOf(v) == ValueKind::Bit && !v.asBool())
                    throw refuse::constraintConflict("INSERT", "CHECK", k.name, ctx_.databaseOf(target), "dbo." + t.name,
                                                     k.columns.size() == 1 ? k.columns[0] : std::string());
            }
        }
        changed.identityLast = identity;
        changed.identityUsed = identityUsed;
        t = std::move(changed);
    };
}

BatchRun::Action BatchRun::deleteRows(Cursor& c) {
    c.expect("DELETE");
    // DELETE [FROM] table [[AS] alias] or DELETE alias FROM table [AS] alias, then [WHERE ...].
    const auto aliasedTable = [&c] {
        TableRef r;
        r.name = tableName(c);
        if (c.accept("AS")) r.alias = tableName(c).name();
        else if (c.peek().kind == Token::Kind::Name && !isReservedWord(c.peek())) r.alias = c.next().name();
        return r;
    };
    auto q = std::make_shared<SelectQuery>();
    if (c.accept("FROM")) {
        q->from.push_back(aliasedTable());
    } else {
        const Token first = tableName(c);
        if (c.accept("FROM")) {
            q->from.push_back(aliasedTable());
        } else {
            TableRef r;
            r.name = first;
            q->from.push_back(r);
        }
    }
    if (c.accept("WHERE")) q->where = parseExpression(c);
    return [this, q] {
        ModelTable& t = ctx_.table(q->from[0].name);
        if (!q->where) {
            t.rows.clear();
            return;
        }
        // The rows the condition keeps are marked through a select of their positions.
        Relation all = tableRelation(ctx_, t, *this);
        std::vector<std::vector<db::Value>> kept;
        const ExprPtr where = q->where;
        for (std::size_t r = 0; r < all.rows.size(); ++r) {
            const db::Value v = evaluateOnRow(where, all, all.rows[r], *this, q->from[0].alias, t.name);
            if (v.isNull() || kindOf(v) != ValueKind::Bit || !v.asBool()) kept.push_back(t.rows[r]);
        }
        t.rows = std::move(kept);
    };
}

BatchRun::Action BatchRun::update(Cursor& c) {
    c.expect("UPDATE");
    const Token target = tableName(c);
    c.expect("SET");
    std::vector<std::pair<std::string, ExprPtr>> sets;
    do {
        if (c.peek().kind != Token::Kind::Name) c.fail();
        const std::string column = c.next().name();
        c.expectSymbol("=");
        sets.emplace_back(column, parseExpression(c));
    } while (c.acceptSymbol(","));
    ExprPtr where;
    if (c.accept("WHERE")) where = parseExpression(c);
    return [this, target, sets, where] {
        ModelTable& t = ctx_.table(target);
        const Relation all = tableRelation(ctx_, t, *this);
        ModelTable changed = t;
        const bool verbose = ctx_.verboseTruncation(target);
        for (std::size_t r = 0; r < all.rows.size(); ++r) {
            if (where) {
                const db::Value v = evaluateOnRow(where, all, all.rows[r], *this);
                if (v.isNull() || kindOf(v) != ValueKind::Bit || !v.asBool()) continue;
            }
            for (const auto& [column, e] : sets) {
                const int i = t.columnIndex(column);
                if (i < 0) throw refuse::invalidColumn(column);
                const ModelColumn& col = t.columns[static_cast<std::size_t>(i)];
                if (!col.computed.empty()) throw refuse::computedColumn(col.name);
                // Error 8102 (events and errors 8000-8999).
                if (col.identity)
                    throw RefusalError({{8102, 16, "42000", "Cannot update identity column '" + col.name + "'."}}, false);
                db::Value v = convertTo(evaluateOnRow(e, all, all.rows[r], *this), col.type,
                                        StoreTarget{ctx_.qualified(target), col.name, verbose});
                if (v.isNull() && !col.nullable) throw refuse::nullIntoNotNull(col.name, ctx_.qualified(target), "UPDATE");
                changed.rows[r][static_cast<std::size_t>(i)] = v;
            }
        }
        t = std::move(changed);
    };
}

}  // namespace vz::test::model
