#include "fakes/sql_model_batch.h"

#include <optional>
#include <utility>

#include "fakes/sql_model_refusals.h"
#include "fakes/sql_model_values.h"

namespace vz::test::model {

bool startsStatement(const Token& t) {
    for (const char* k : {"SELECT", "INSERT", "DELETE", "UPDATE", "CREATE", "ALTER", "DROP", "EXEC", "EXECUTE", "SET",
                          "BEGIN", "COMMIT", "ROLLBACK", "IF", "DECLARE", "PRINT", "USE", "WITH", "END", "ELSE", "THROW"})
        if (t.is(k)) return true;
    return false;
}

namespace {

db::ResultSet resultSetOf(Relation r) { return db::ResultSet(std::move(r.columns), std::move(r.rows)); }

}  // namespace

void requireStatementEnd(Cursor& c) {
    if (c.atEnd() || c.peek().isSymbol(";") || startsStatement(c.peek())) return;
    c.fail();
}

SqlModel::Outcome BatchRun::run(const std::string& sql) {
    const std::vector<Token> tokens = tokenize(sql);
    tokens_ = &tokens;
    std::vector<Action> actions;
    try {
        Cursor c(tokens);
        actions = parseAll(c);
    } catch (const RefusalError& e) {
        return {{}, e.records()};
    }
    try {
        runAll(actions);
    } catch (const RefusalError& e) {
        // A batch-ending error: what ran before it stands.
        for (const auto& r : e.records()) refusals_.push_back(r);
    }
    return {std::move(results_), std::move(refusals_)};
}

std::vector<BatchRun::Action> BatchRun::parseAll(Cursor& c) {
    std::vector<Action> actions;
    while (!c.atEnd()) {
        if (c.acceptSymbol(";")) continue;
        actions.push_back(statement(c));
        requireStatementEnd(c);
    }
    return actions;
}

void BatchRun::runAll(const std::vector<Action>& actions) {
    for (const Action& a : actions) {
        try {
            a();
            lastError_ = 0;
        } catch (const RefusalError& e) {
            lastError_ = e.records().empty() ? 0 : e.records().back().number;
            // Inside TRY every error above severity 10 goes to the CATCH block (TRY...CATCH
            // (Transact-SQL): "errors that have a severity higher than 10 ... transfer control").
            if (e.abortsBatch() || tryDepth_ > 0) throw;
            for (const auto& r : e.records()) refusals_.push_back(r);
        }
    }
}

std::vector<BatchRun::Action> BatchRun::statementsUntilEnd(Cursor& c, const char* closing) {
    std::vector<Action> inner;
    while (!(c.peek().is("END") && c.peek(1).is(closing))) {
        if (c.atEnd()) c.fail();
        if (c.acceptSymbol(";")) continue;
        inner.push_back(statement(c));
        requireStatementEnd(c);
    }
    c.expect("END");
    c.expect(closing);
    return inner;
}

// BEGIN TRY ... END TRY BEGIN CATCH ... END CATCH: an error of the TRY block runs the CATCH block,
// where ERROR_NUMBER() names it and THROW raises it again (TRY...CATCH, THROW (Transact-SQL)).
BatchRun::Action BatchRun::tryCatch(Cursor& c) {
    c.expect("BEGIN");
    c.expect("TRY");
    auto tried = std::make_shared<std::vector<Action>>(statementsUntilEnd(c, "TRY"));
    c.expect("BEGIN");
    c.expect("CATCH");
    auto handler = std::make_shared<std::vector<Action>>(statementsUntilEnd(c, "CATCH"));
    return [this, tried, handler] {
        std::optional<std::vector<Refusal>> caught;
        {
            ++tryDepth_;
            struct Leave {
                int& depth;
                ~Leave() { --depth; }
            } leave{tryDepth_};
            try {
                runAll(*tried);
            } catch (const RefusalError& e) {
                caught = e.records();
            }
        }
        if (!caught) return;
        const auto outer = std::exchange(caughtError_, *caught);
        struct Restore {
            std::vector<Refusal>& current;
            std::vector<Refusal> outer;
            ~Restore() { current = std::move(outer); }
        } restore{caughtError_, outer};
        runAll(*handler);
    };
}

BatchRun::Action BatchRun::rethrow(Cursor& c) {
    c.expect("THROW");
    // THROW with arguments raises a new error; the program only raises the caught one again.
    if (!c.atEnd() && !c.peek().isSymbol(";") && !startsStatement(c.peek())) c.fail();
    return [this] {
        // Error 10704: "To rethrow an error, a THROW statement must be used inside a CATCH block."
        if (caughtError_.empty())
            throw RefusalError({{10704, 15, "42000",
                                 "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the "
                                 "THROW statement inside a CATCH block, or add error parameters to the THROW statement."}},
                               true);
        throw RefusalError(caughtError_, true);
    };
}

BatchRun::Action BatchRun::block(Cursor& c) {
    if (c.peek().is("BEGIN") && c.peek(1).is("TRY")) return tryCatch(c);
    if (c.peek().is("BEGIN") && !c.peek(1).is("TRAN") && !c.peek(1).is("TRANSACTION")) {
        c.next();
        auto inner = std::make_shared<std::vector<Action>>();
        while (!c.peek().is("END")) {
            if (c.atEnd()) c.fail();
            if (c.acceptSymbol(";")) continue;
            inner->push_back(statement(c));
            requireStatementEnd(c);
        }
        c.expect("END");
        return [this, inner] { runAll(*inner); };
    }
    return statement(c);
}

BatchRun::Action BatchRun::statement(Cursor& c) {
    const Token& t = c.peek();
    const std::size_t start = c.position();
    if (t.is("SELECT") || t.is("WITH")) return select(c);
    if (t.is("INSERT")) return insert(c);
    if (t.is("DELETE")) return deleteRows(c);
    if (t.is("UPDATE")) return update(c);
    if (t.is("DECLARE")) return declare(c);
    if (t.is("IF")) return ifStatement(c);
    if (t.is("PRINT")) return print(c);
    if (t.is("THROW")) return rethrow(c);
    if (t.is("EXEC") || t.is("EXECUTE")) return execute(c);
    if (t.is("SET")) return setStatement(c);
    if (t.is("BEGIN") || t.is("COMMIT") || t.is("ROLLBACK")) {
        if (t.is("BEGIN") && !c.peek(1).is("TRAN") && !c.peek(1).is("TRANSACTION")) return block(c);
        return transaction(c);
    }
    if (t.is("USE")) return use(c);
    if (t.is("CREATE")) {
        const Token& what = c.peek(1);
        if (what.is("TABLE")) return createTable(c);
        if (what.is("INDEX") || what.is("UNIQUE") || what.is("CLUSTERED") || what.is("NONCLUSTERED")) return createIndex(c);
        if (what.is("STATISTICS")) return createStatistics(c);
        c.next();
        if (what.is("OR") && c.peek(1).is("ALTER")) {
            c.next();
            c.next();
        }
        return createModule(c, start);
    }
    if (t.is("ALTER")) {
        if (c.peek(1).is("TABLE")) return alterTable(c);
        if (c.peek(1).is("DATABASE")) return alterDatabase(c);
        c.next();
        return createModule(c, start);
    }
    if (t.is("DROP")) {
        const Token& what = c.peek(1);
        if (what.is("TABLE")) return dropTable(c);
        if (what.is("INDEX")) return dropIndex(c);
        if (what.is("STATISTICS")) return dropStatistics(c);
        return dropModule(c);
    }
    c.fail();
}

BatchRun::Action BatchRun::select(Cursor& c) {
    if (c.peek().is("WITH")) {
        // A common table expression: kept as a derived table of the one select that follows.
        c.next();
        if (c.peek().kind != Token::Kind::Name) c.fail();
        const Token name = c.next();
        std::vector<std::string> columns;
        if (c.acceptSymbol("(")) {
            do columns.push_back(c.next().name());
            while (c.acceptSymbol(","));
            c.expectSymbol(")");
        }
        c.expect("AS");
        c.expectSymbol("(");
        SelectPtr cte = parseSelect(c);
        c.expectSymbol(")");
        SelectPtr q = parseSelect(c);
        return [this, name, columns, cte, q] {
            Relation r = runSelect(*cte, *this);
            for (std::size_t i = 0; i < columns.size() && i < r.columns.size(); ++i) r.columns[i].name = columns[i];
            ctes_[name.name()] = r;
            struct Forget {
                Named<Relation>& m;
                std::string n;
                ~Forget() { m.erase(n); }
            } forget{ctes_, name.name()};
            identityCounter_ = 0;
            finishSelect(*q, runSelect(*q, *this));
        };
    }
    SelectPtr q = parseSelect(c);
    return [this, q] {
        identityCounter_ = 0;
        finishSelect(*q, runSelect(*q, *this));
    };
}

void BatchRun::result(Relation r) { results_.push_back(resultSetOf(std::move(r))); }

BatchRun::Action BatchRun::declare(Cursor& c) {
    c.expect("DECLARE");
    struct Declared {
        std::string name;
        SqlType type;
        ExprPtr initial;
    };
    std::vector<Declared> list;
    do {
        if (c.peek().kind != Token::Kind::Variable) c.fail();
        Declared d;
        d.name = c.next().text;
        c.accept("AS");
        d.type = parseType(c);
        if (c.acceptSymbol("=")) d.initial = parseExpression(c);
        list.push_back(d);
    } while (c.acceptSymbol(","));
    return [this, list] {
        for (const auto& d : list) {
            variableTypes_[d.name] = d.type;
            variables_[d.name] = db::Value();
            if (d.initial) assign(d.name, evaluate(d.initial, *this));
        }
    };
}

BatchRun::Action BatchRun::ifStatement(Cursor& c) {
    c.expect("IF");
    ExprPtr condition = parseExpression(c);
    Action then = block(c);
    Action otherwise;
    if (c.accept("ELSE")) otherwise = block(c);
    return [this, condition, then, otherwise] {
        const db::Value v = evaluate(condition, *this);
        if (!v.isNull() && kindOf(v) == ValueKind::Bit && v.asBool()) then();
        else if (otherwise) otherwise();
    };
}

BatchRun::Action BatchRun::print(Cursor& c) {
    c.expect("PRINT");
    ExprPtr e = parseExpression(c);
    return [this, e] { evaluate(e, *this); };
}

BatchRun::Action BatchRun::execute(Cursor& c) {
    c.next();
    if (c.acceptSymbol("(")) {
        ExprPtr e = parseExpression(c);
        c.expectSymbol(")");
        return [this, e] {
            const db::Value text = evaluate(e, *this);
            // The inner batch is a batch of its own: its variables are not ours.
            BatchRun inner(ctx_);
            SqlModel::Outcome o = inner.run(text.asString());
            for (auto& r : o.results) results_.push_back(std::move(r));
            if (!o.refusals.empty()) throw RefusalError(o.refusals, false);
        };
    }
    if (c.peek().kind != Token::Kind::Name) c.fail();
    const Token name = c.next();
    return systemProcedure(name, c);
}

BatchRun::Action BatchRun::setStatement(Cursor& c) {
    c.expect("SET");
    if (c.peek().kind == Token::Kind::Variable) {
        const std::string name = c.next().text;
        c.expectSymbol("=");
        ExprPtr e = parseExpression(c);
        return [this, name, e] { assign(name, evaluate(e, *this)); };
    }
    if (c.accept("IDENTITY_INSERT")) {
        if (c.peek().kind != Token::Kind::Name) c.fail();
        const Token table = c.next();
        bool on = false;
        if (c.accept("ON")) on = true;
        else if (!c.accept("OFF")) c.fail();
        return [this, table, on] {
            ModelTable& t = ctx_.table(table);
            const std::string key = ctx_.databaseOf(table) + "." + t.name;
            bool identity = false;
            for (const auto& col : t.columns) identity = identity || col.identity;
            if (!identity) throw refuse::noIdentityProperty(t.name);
            auto& current = ctx_.session.identityInsert;
            if (on) {
                if (!current.empty() && !sameName(current, key)) throw refuse::identityInsertElsewhere(current, t.name);
                current = key;
            } else if (sameName(current, key)) {
                current.clear();
            }
        };
    }
    // Session options (NOCOUNT, XACT_ABORT, ...) change nothing the model keeps.
    for (const char* option : {"NOCOUNT", "XACT_ABORT", "ANSI_NULLS", "QUOTED_IDENTIFIER", "ANSI_WARNINGS",
                               "ARITHABORT", "ANSI_PADDING", "CONCAT_NULL_YIELDS_NULL", "LOCK_TIMEOUT", "DEADLOCK_PRIORITY"}) {
        if (c.accept(option)) {
            c.next();
            return [] {};
        }
    }
    c.fail();
}

BatchRun::Action BatchRun::transaction(Cursor& c) {
    const Token verb = c.next();
    if (!c.accept("TRAN")) c.accept("TRANSACTION");
    if (c.peek().kind == Token::Kind::Name && !isReservedWord(c.peek()) && !startsStatement(c.peek())) c.next();
    Context& ctx = ctx_;
    if (verb.is("BEGIN")) return [&ctx] {
        auto& s = ctx.session;
        if (s.tranCount++ == 0) {
            s.snapshot = ctx.state;
            s.tempsSnapshot = s.temps;
        }
    };
    if (verb.is("COMMIT")) return [&ctx] {
        auto& s = ctx.session;
        if (s.tranCount == 0) throw refuse::commitWithoutBegin();
        if (--s.tranCount == 0) {
            s.snapshot.reset();
            s.tempsSnapshot.reset();
        }
    };
    return [&ctx] {
        auto& s = ctx.session;
        if (s.tranCount == 0) throw refuse::rollbackWithoutBegin();
        ctx.state = std::move(*s.snapshot);
        s.temps = std::move(*s.tempsSnapshot);
        s.snapshot.reset();
        s.tempsSnapshot.reset();
        s.tranCount = 0;
    };
}

BatchRun::Action BatchRun::use(Cursor& c) {
    c.expect("USE");
    if (c.peek().kind != Token::Kind::Name) c.fail();
    const std::string name = c.next().name();
    return [this, name] { ctx_.session.database = ctx_.database(name).name; };
}

Relation BatchRun::scan(const Token& name) {
    if (name.parts.size() == 1) {
        const auto cte = ctes_.find(name.name());
        if (cte != ctes_.end()) return cte->second;
    }
    if (ModelTable* t = ctx_.findTable(name)) return tableRelation(ctx_, *t, *this);
    if (auto view = catalogueView(ctx_, name)) return *view;
    throw refuse::invalidObject(name.text);
}

std::optional<db::Value> BatchRun::call(const std::string& function, const std::vector<db::Value>& args) {
    if (sameName(function, "IDENTITY")) return db::Value(++identityCounter_);
    // ERROR_NUMBER(): inside CATCH the number of the caught statement's last error (of 5074 and
    // 4922, 4922), NULL elsewhere; THROW raises all of them again.
    if (sameName(function, "ERROR_NUMBER"))
        return caughtError_.empty() ? db::Value() : db::Value(static_cast<std::int64_t>(caughtError_.back().number));
    return catalogueFunction(ctx_, function, args);
}

db::Value BatchRun::variable(const std::string& name) {
    if (sameName(name, "@@SPID")) return db::Value(static_cast<std::int64_t>(ctx_.session.id));
    if (sameName(name, "@@ERROR")) return db::Value(lastError_);
    if (sameName(name, "@@TRANCOUNT")) return db::Value(static_cast<std::int64_t>(ctx_.session.tranCount));
    if (sameName(name, "@@VERSION"))
        return db::Value("Microsoft SQL Server " + std::to_string(ctx_.major) + ".0");
    const auto it = variables_.find(name);
    // Error 137 (events and errors 0-999): "Must declare the scalar variable".
    if (it == variables_.end())
        throw RefusalError({{137, 15, "42000", "Must declare the scalar variable \"" + name + "\"."}}, true);
    return it->second;
}

void BatchRun::assign(const std::string& name, const db::Value& value) {
    const auto type = variableTypes_.find(name);
    if (type == variableTypes_.end())
        throw RefusalError({{137, 15, "42000", "Must declare the scalar variable \"" + name + "\"."}}, true);
    // A variable takes what fits its type: texts are cut to its length without an error.
    db::Value v = value;
    if (type->second.isCharacter() && !v.isNull()) {
        std::string s = v.asString();
        if (type->second.length > 0 && s.size() > static_cast<std::size_t>(type->second.length))
            s.resize(static_cast<std::size_t>(type->second.length));
        v = db::Value(s);
    } else {
        v = convertTo(v, type->second, StoreTarget{});
    }
    variables_[name] = v;
}

}  // namespace vz::test::model
