#include "fakes/sql_model_batch.h"
#include "fakes/sql_model_refusals.h"

namespace vz::test::model {

namespace {

const char* kindWord(ProgrammableObject::Kind k) {
    switch (k) {
        case ProgrammableObject::Kind::View: return "VIEW";
        case ProgrammableObject::Kind::Procedure: return "PROCEDURE";
        case ProgrammableObject::Kind::Function: return "FUNCTION";
        case ProgrammableObject::Kind::Trigger: return "TRIGGER";
    }
    return "VIEW";
}

// Error 2812 (events and errors 2000-2999).
RefusalError noProcedure(const std::string& name) {
    return RefusalError({{2812, 16, "42000", "Could not find stored procedure '" + name + "'."}}, false);
}

// A procedure's argument: a literal, a number or a name standing for a text.
std::string literalArgument(Cursor& c) {
    const Token& t = c.peek();
    if (t.kind == Token::Kind::String || t.kind == Token::Kind::Number) return c.next().value;
    if (t.kind == Token::Kind::Name && !isReservedWord(t)) return c.next().name();
    c.fail();
}

}  // namespace

// CREATE VIEW / PROCEDURE / FUNCTION / TRIGGER: the body is kept as text; its references (the
// names it uses that are tables, views or functions of the database) are found when it is created.
BatchRun::Action BatchRun::createModule(Cursor& c, std::size_t start) {
    ProgrammableObject object;
    const Token& what = c.next();
    if (what.is("VIEW")) object.kind = ProgrammableObject::Kind::View;
    else if (what.is("PROCEDURE") || what.is("PROC")) object.kind = ProgrammableObject::Kind::Procedure;
    else if (what.is("FUNCTION")) object.kind = ProgrammableObject::Kind::Function;
    else if (what.is("TRIGGER")) object.kind = ProgrammableObject::Kind::Trigger;
    else c.rewind(start), c.fail();
    const bool alter = tokens_ && (*tokens_)[start].is("ALTER");
    if (c.peek().kind != Token::Kind::Name) c.fail();
    object.name = c.next().name();
    if (object.kind == ProgrammableObject::Kind::Trigger) {
        c.expect("ON");
        if (c.peek().kind != Token::Kind::Name) c.fail();
        object.parentTable = c.next().name();
    }
    // CREATE VIEW/PROCEDURE/FUNCTION/TRIGGER must be the only statement of its batch: the body
    // runs to the end of the batch.
    std::vector<std::string> names;
    while (!c.atEnd()) {
        const Token& t = c.next();
        if (t.is("SCHEMABINDING")) object.schemaBound = true;
        if (t.kind == Token::Kind::Name && !isReservedWord(t)) names.push_back(t.name());
    }
    object.text = c.textFrom(start);
    return [this, object, names, alter] {
        ModelDatabase& db = ctx_.database();
        ProgrammableObject o = object;
        for (const auto& n : names)
            if (!sameName(n, o.name) && (db.tables.count(n) || db.objects.count(n))) {
                bool seen = false;
                for (const auto& r : o.references) seen = seen || sameName(r, n);
                if (!seen) o.references.push_back(n);
            }
        const auto existing = db.objects.find(o.name);
        if (alter) {
            // Error 208 for ALTER of an object that does not exist.
            if (existing == db.objects.end()) throw refuse::invalidObject(o.name);
            o.objectId = existing->second.objectId;
        } else {
            if (ctx_.objectExists(db, o.name)) throw refuse::objectExists(o.name);
            o.objectId = ctx_.newObjectId();
        }
        db.objects[o.name] = o;
    };
}

BatchRun::Action BatchRun::dropModule(Cursor& c) {
    c.expect("DROP");
    const Token& what = c.next();
    ProgrammableObject::Kind kind;
    std::string verb;
    if (what.is("VIEW")) kind = ProgrammableObject::Kind::View;
    else if (what.is("PROCEDURE") || what.is("PROC")) kind = ProgrammableObject::Kind::Procedure;
    else if (what.is("FUNCTION")) kind = ProgrammableObject::Kind::Function;
    else if (what.is("TRIGGER")) kind = ProgrammableObject::Kind::Trigger;
    else if (what.is("SYNONYM")) kind = ProgrammableObject::Kind::View;
    else c.fail();
    bool ifExists = false;
    if (c.peek().is("IF") && c.peek(1).is("EXISTS")) {
        c.next();
        c.next();
        ifExists = true;
    }
    std::vector<std::string> names;
    do {
        if (c.peek().kind != Token::Kind::Name) c.fail();
        names.push_back(c.next().name());
    } while (c.acceptSymbol(","));
    return [this, kind, names, ifExists] {
        ModelDatabase& db = ctx_.database();
        for (const auto& name : names) {
            const auto it = db.objects.find(name);
            if (it == db.objects.end() || it->second.kind != kind) {
                if (ifExists) continue;
                // Error 3701 (events and errors 3000-3999).
                throw RefusalError({{3701, 11, "42S02", std::string("Cannot drop the ") + (kind == ProgrammableObject::Kind::View ? "view" : kind == ProgrammableObject::Kind::Function ? "function" : kind == ProgrammableObject::Kind::Trigger ? "trigger" : "procedure") +
                                                            " '" + name + "', because it does not exist or you do not have permission."}},
                                   false);
            }
            // DROP FUNCTION / DROP VIEW: not while a schema-bound module, a computed column, a
            // check or a default still uses it.
            const std::string verb = std::string("DROP ") + kindWord(kind);
            for (const auto& [otherName, other] : db.objects)
                if (other.schemaBound && !sameName(otherName, name))
                    for (const auto& r : other.references)
                        if (sameName(r, name)) throw refuse::referencedObject(verb, "dbo." + it->second.name, other.name);
            for (const auto& [tableName, t] : db.tables) {
                for (const auto& col : t.columns)
                    if (!col.computed.empty() && col.computed.find(name) != std::string::npos)
                        throw refuse::referencedObject(verb, "dbo." + it->second.name, t.name);
                for (const auto& k : t.constraints)
                    if (k.kind == KeyConstraint::Kind::Check && k.definition.find(name) != std::string::npos)
                        throw refuse::referencedObject(verb, "dbo." + it->second.name, k.name);
                for (const auto& d : t.defaults)
                    if (d.definition.find(name) != std::string::npos)
                        throw refuse::referencedObject(verb, "dbo." + it->second.name, d.name);
            }
            db.objects.erase(it);
        }
    };
}

BatchRun::Action BatchRun::alterDatabase(Cursor& c) {
    c.expect("ALTER");
    c.expect("DATABASE");
    if (c.peek().kind != Token::Kind::Name) c.fail();
    const std::string name = c.next().name();
    c.expect("SET");
    if (c.accept("COMPATIBILITY_LEVEL")) {
        c.expectSymbol("=");
        if (c.peek().kind != Token::Kind::Number) c.fail();
        const int level = std::stoi(c.next().value);
        return [this, name, level] {
            ModelDatabase& db = ctx_.database(name);
            bool valid = false;
            for (int l : ctx_.levels) valid = valid || l == level;
            if (!valid) throw refuse::compatibilityLevel(ctx_.levels);
            db.compatibilityLevel = level;
        };
    }
    if (c.accept("READ_COMMITTED_SNAPSHOT")) {
        bool on = false;
        if (c.accept("ON")) on = true;
        else if (!c.accept("OFF")) c.fail();
        if (c.accept("WITH")) {
            if (!c.accept("ROLLBACK")) c.fail();
            c.accept("IMMEDIATE");
        }
        return [this, name, on] { ctx_.database(name).readCommittedSnapshot = on; };
    }
    c.fail();
}

BatchRun::Action BatchRun::systemProcedure(const Token& name, Cursor& c) {
    const std::string& proc = name.name();
    if (sameName(proc, "sp_rename")) {
        const std::string from = literalArgument(c);
        c.expectSymbol(",");
        const std::string to = literalArgument(c);
        std::string kind;
        if (c.acceptSymbol(",")) kind = literalArgument(c);
        return [this, from, to, kind] {
            const auto tokens = tokenize(from);
            const Token& object = tokens.front();
            if (sameName(kind, "COLUMN")) {
                if (object.parts.size() < 2) throw RefusalError({{15248, 11, "42000", "Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is wrong."}}, false);
                Token table = object;
                table.parts.pop_back();
                table.text = table.parts.back();
                ModelTable* t = ctx_.findTable(table);
                const int at = t ? t->columnIndex(object.parts.back()) : -1;
                if (at < 0) throw RefusalError({{15248, 11, "42000", "Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is wrong."}}, false);
                if (t->columnIndex(to) >= 0)
                    throw RefusalError({{15335, 11, "42000", "Error: The new name '" + to + "' is already in use as a COLUMN name and would cause a duplicate that is not permitted."}}, false);
                const std::string old = t->columns[static_cast<std::size_t>(at)].name;
                t->columns[static_cast<std::size_t>(at)].name = to;
                for (auto& d : t->defaults) if (sameName(d.column, old)) d.column = to;
                for (auto& k : t->constraints) for (auto& col : k.columns) if (sameName(col, old)) col = to;
                for (auto& ix : t->indexes) {
                    for (auto& col : ix.keyColumns) if (sameName(col, old)) col = to;
                    for (auto& col : ix.includedColumns) if (sameName(col, old)) col = to;
                }
                for (auto& st : t->statistics) for (auto& col : st.columns) if (sameName(col, old)) col = to;
                return;
            }
            // A table: the name moves with its rows; the other objects that name it keep the old name.
            Named<ModelTable>& home = ctx_.tableHome(object);
            const auto it = home.find(object.name());
            if (it == home.end())
                throw RefusalError({{15248, 11, "42000", "Either the parameter @objname is ambiguous or the claimed @objtype (" + (kind.empty() ? std::string("OBJECT") : kind) + ") is wrong."}}, false);
            if (home.count(to)) throw RefusalError({{15335, 11, "42000", "Error: The new name '" + to + "' is already in use as a object name and would cause a duplicate that is not permitted."}}, false);
            ModelTable t = std::move(it->second);
            home.erase(it);
            t.name = to;
            home[to] = std::move(t);
        };
    }
    if (sameName(proc, "sp_MSdropconstraints")) {
        const std::string table = literalArgument(c);
        // An undocumented system procedure: modelled as dropping the table's checks, keys,
        // foreign keys (its own and those that reference it) and defaults.
        return [this, table] {
            ModelDatabase& db = ctx_.database();
            const auto it = db.tables.find(table);
            if (it == db.tables.end()) return;
            for (auto& [otherName, other] : db.tables)
                other.constraints.erase(std::remove_if(other.constraints.begin(), other.constraints.end(),
                                                       [&](const KeyConstraint& k) {
                                                           return k.kind == KeyConstraint::Kind::ForeignKey &&
                                                                  sameName(k.referencedTable, table);
                                                       }),
                                        other.constraints.end());
            it->second.constraints.clear();
            it->second.defaults.clear();
        };
    }
    if (sameName(proc, "sp_msforeachtable")) {
        const std::string command = literalArgument(c);
        const std::string text = command;
        return [this, text] {
            std::vector<std::string> tables;
            for (const auto& [n, t] : ctx_.database().tables) tables.push_back(t.name);
            std::vector<Refusal> errors;
            for (const auto& t : tables) {
                std::string statement = text;
                for (auto at = statement.find('?'); at != std::string::npos; at = statement.find('?', at + 1)) {
                    statement.replace(at, 1, "[dbo].[" + t + "]");
                }
                BatchRun inner(ctx_);
                SqlModel::Outcome o = inner.run(statement);
                for (const auto& r : o.refusals) errors.push_back(r);
            }
            if (!errors.empty()) throw RefusalError(errors, false);
        };
    }
    if (sameName(proc, "sp_dbcmptlevel")) {
        const std::string database = literalArgument(c);
        c.expectSymbol(",");
        const std::string level = literalArgument(c);
        // sp_dbcmptlevel (Transact-SQL): the same levels as ALTER DATABASE ... SET
        // COMPATIBILITY_LEVEL, the same refusal (15048) for any other.
        return [this, database, level] {
            ModelDatabase& db = ctx_.database(database);
            bool valid = false;
            for (int l : ctx_.levels) valid = valid || std::to_string(l) == level;
            if (!valid) throw refuse::compatibilityLevel(ctx_.levels);
            db.compatibilityLevel = std::stoi(level);
        };
    }
    // A procedure of the database: its body is kept as text and not run.
    std::vector<ExprPtr> args;
    if (!c.atEnd() && !c.peek().isSymbol(";") && !startsStatement(c.peek())) {
        do {
            if (c.peek().kind == Token::Kind::Variable && c.peek(1).isSymbol("=")) {
                c.next();
                c.next();
            }
            args.push_back(parseExpression(c));
        } while (c.acceptSymbol(","));
    }
    return [this, name, proc] {
        ModelDatabase& db = ctx_.database(name.parts.size() >= 3 ? name.parts[name.parts.size() - 3] : std::string());
        const auto it = db.objects.find(proc);
        if (it == db.objects.end() || it->second.kind != ProgrammableObject::Kind::Procedure) throw noProcedure(proc);
    };
}

}  // namespace vz::test::model
