#include "fakes/sql_model_query.h"

#include <set>

#include "fakes/sql_model_refusals.h"

namespace vz::test::model {

namespace {

const std::set<std::string, NameLess>& reservedWords() {
    static const std::set<std::string, NameLess> words{
        "ADD", "ALL", "ALTER", "AND", "AS", "ASC", "BEGIN", "BY", "CASE", "CHECK", "CLUSTERED", "COLLATE", "COLUMN",
        "COMMIT", "CONSTRAINT", "CREATE", "CROSS", "DATABASE", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT",
        "DROP", "ELSE", "END", "EXEC", "EXECUTE", "EXISTS", "FOREIGN", "FROM", "FULL", "FUNCTION", "GROUP", "HAVING",
        "IDENTITY", "IF", "IN", "INDEX", "INNER", "INSERT", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "NOCHECK",
        "NONCLUSTERED", "NOT", "NULL", "ON", "OR", "ORDER", "OUTER", "PRIMARY", "PRINT", "PROC", "PROCEDURE",
        "REFERENCES", "RIGHT", "ROLLBACK", "SELECT", "SET", "TABLE", "THEN", "TOP", "TRAN", "TRANSACTION", "TRIGGER",
        "UNION", "UNIQUE", "UPDATE", "USE", "VALUES", "VIEW", "WHEN", "WHERE", "WITH"};
    return words;
}

class ExpressionParser {
public:
    explicit ExpressionParser(Cursor& c) : c_(c) {}

    ExprPtr expression() { return orExpr(); }

private:
    static ExprPtr make(Expr::Kind k) {
        auto e = std::make_shared<Expr>();
        e->kind = k;
        return e;
    }
    static ExprPtr binary(const std::string& op, ExprPtr l, ExprPtr r) {
        auto e = make(Expr::Kind::Binary);
        e->op = op;
        e->args = {std::move(l), std::move(r)};
        return e;
    }

    ExprPtr orExpr() {
        ExprPtr l = andExpr();
        while (c_.accept("OR")) l = binary("OR", l, andExpr());
        return l;
    }
    ExprPtr andExpr() {
        ExprPtr l = notExpr();
        while (c_.accept("AND")) l = binary("AND", l, notExpr());
        return l;
    }
    ExprPtr notExpr() {
        if (c_.accept("NOT")) {
            auto e = make(Expr::Kind::Not);
            e->args = {notExpr()};
            return e;
        }
        return comparison();
    }
    ExprPtr comparison() {
        ExprPtr l = additive();
        for (;;) {
            const Token& t = c_.peek();
            if (t.kind == Token::Kind::Symbol &&
                (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == ">" ||
                 t.text == "<=" || t.text == ">=")) {
                const std::string op = c_.next().text == "!=" ? "<>" : t.text;
                l = binary(op, l, additive());
                continue;
            }
            if (t.is("IS")) {
                c_.next();
                auto e = make(Expr::Kind::IsNull);
                e->negated = c_.accept("NOT");
                c_.expect("NULL");
                e->args = {l};
                l = e;
                continue;
            }
            const bool negated = t.is("NOT") && (c_.peek(1).is("IN") || c_.peek(1).is("LIKE"));
            if (negated) c_.next();
            if (c_.accept("IN")) {
                auto e = make(Expr::Kind::In);
                e->negated = negated;
                e->args = {l};
                c_.expectSymbol("(");
                if (c_.peek().is("SELECT")) {
                    e->query = parseSelect(c_);
                } else {
                    do e->args.push_back(expression());
                    while (c_.acceptSymbol(","));
                }
                c_.expectSymbol(")");
                l = e;
                continue;
            }
            if (c_.accept("LIKE")) {
                l = binary("LIKE", l, additive());
                l->negated = negated;
                continue;
            }
            if (negated) c_.fail();
            return l;
        }
    }
    ExprPtr additive() {
        ExprPtr l = multiplicative();
        for (;;) {
            const Token& t = c_.peek();
            if (t.isSymbol("+") || t.isSymbol("-") || t.isSymbol("&") || t.isSymbol("|")) {
                const std::string op = c_.next().text;
                l = binary(op, l, multiplicative());
            } else {
                return l;
            }
        }
    }
    ExprPtr multiplicative() {
        ExprPtr l = unary();
        for (;;) {
            const Token& t = c_.peek();
            if (t.isSymbol("*") || t.isSymbol("/") || t.isSymbol("%")) {
                const std::string op = c_.next().text;
                l = binary(op, l, unary());
            } else {
                return l;
            }
        }
    }
    ExprPtr unary() {
        if (c_.acceptSymbol("-")) {
            auto e = make(Expr::Kind::Negate);
            e->args = {unary()};
            return e;
        }
        if (c_.acceptSymbol("+")) return unary();
        ExprPtr e = primary();
        // COLLATE changes no comparison the model makes: names compare ignoring case.
        while (c_.accept("COLLATE")) c_.next();
        return e;
    }
    ExprPtr primary() {
        const std::size_t start = c_.position();
        const Token& t = c_.peek();
        ExprPtr e;
        if (t.kind == Token::Kind::String) {
            e = make(Expr::Kind::Literal);
            e->value = db::Value(c_.next().value);
        } else if (t.kind == Token::Kind::Number) {
            e = make(Expr::Kind::Literal);
            const std::string n = c_.next().value;
            if (n.rfind("0x", 0) == 0 || n.rfind("0X", 0) == 0)
                e->value = db::Value(static_cast<std::int64_t>(std::stoll(n.substr(2), nullptr, 16)));
            else if (n.find('.') != std::string::npos)
                e->value = db::Value(db::Value::DecimalText{n});
            else
                e->value = db::Value(static_cast<std::int64_t>(std::stoll(n)));
        } else if (t.kind == Token::Kind::Variable) {
            e = make(Expr::Kind::Variable);
            e->name = {c_.next().text};
        } else if (t.isSymbol("(")) {
            c_.next();
            if (c_.peek().is("SELECT")) {
                e = make(Expr::Kind::Subquery);
                e->query = parseSelect(c_);
            } else {
                e = expression();
            }
            c_.expectSymbol(")");
        } else if (t.isSymbol("*")) {
            c_.next();
            e = make(Expr::Kind::Star);
        } else if (t.is("NULL")) {
            c_.next();
            e = make(Expr::Kind::Literal);
        } else if (t.is("CASE")) {
            c_.next();
            e = caseExpr();
        } else if (t.is("EXISTS")) {
            c_.next();
            e = make(Expr::Kind::Exists);
            c_.expectSymbol("(");
            e->query = parseSelect(c_);
            c_.expectSymbol(")");
        } else if (t.kind == Token::Kind::Name && (!isReservedWord(t) || t.is("LEFT") || t.is("RIGHT") || t.is("IDENTITY")) &&
                   c_.peek(1).isSymbol("(")) {
            e = call();
        } else if (t.kind == Token::Kind::Name && !isReservedWord(t)) {
            e = make(Expr::Kind::Column);
            e->name = c_.next().parts;
        } else {
            c_.fail();
        }
        e->text = c_.textFrom(start);
        return e;
    }
    ExprPtr caseExpr() {
        auto e = make(Expr::Kind::Case);
        ExprPtr subject;
        if (!c_.peek().is("WHEN")) subject = expression();
        while (c_.accept("WHEN")) {
            ExprPtr when = expression();
            if (subject) when = binary("=", subject, when);
            c_.expect("THEN");
            e->args.push_back(when);
            e->args.push_back(expression());
        }
        e->args.push_back(c_.accept("ELSE") ? expression() : nullptr);
        c_.expect("END");
        return e;
    }
    ExprPtr call() {
        auto e = make(Expr::Kind::Call);
        const std::string name = c_.next().name();
        e->name = {name};
        c_.expectSymbol("(");
        if (sameName(name, "CONVERT") || sameName(name, "TRY_CONVERT")) {
            e->type = parseType(c_);
            c_.expectSymbol(",");
            e->args.push_back(expression());
            if (c_.acceptSymbol(",")) e->args.push_back(expression());
        } else if (sameName(name, "CAST") || sameName(name, "TRY_CAST")) {
            e->args.push_back(expression());
            c_.expect("AS");
            e->type = parseType(c_);
        } else if (sameName(name, "IDENTITY")) {
            e->type = parseType(c_);
        } else if (!c_.peek().isSymbol(")")) {
            if (c_.accept("DISTINCT")) e->op = "DISTINCT";
            do e->args.push_back(expression());
            while (c_.acceptSymbol(","));
        }
        c_.expectSymbol(")");
        return e;
    }

    Cursor& c_;
};

// Table hints that change nothing here: "with (nolock)".
void skipHints(Cursor& c) {
    if (c.peek().is("WITH") && c.peek(1).isSymbol("(")) {
        c.next();
        c.next();
        while (!c.atEnd() && !c.peek().isSymbol(")")) c.next();
        c.expectSymbol(")");
    }
}

std::string optionalAlias(Cursor& c) {
    if (c.accept("AS")) {
        if (c.peek().kind != Token::Kind::Name) c.fail();
        return c.next().name();
    }
    const Token& t = c.peek();
    if (t.kind == Token::Kind::Name && !isReservedWord(t) && t.parts.size() == 1) return c.next().name();
    return {};
}

TableRef tableRef(Cursor& c) {
    TableRef r;
    if (c.acceptSymbol("(")) {
        r.derived = parseSelect(c);
        c.expectSymbol(")");
    } else {
        if (c.peek().kind != Token::Kind::Name || isReservedWord(c.peek())) c.fail();
        r.name = c.next();
    }
    r.alias = optionalAlias(c);
    skipHints(c);
    return r;
}

SelectPtr selectCore(Cursor& c) {
    c.expect("SELECT");
    auto q = std::make_shared<SelectQuery>();
    if (c.accept("DISTINCT")) q->distinct = true;
    if (c.accept("TOP")) {
        const bool paren = c.acceptSymbol("(");
        if (c.peek().kind != Token::Kind::Number) c.fail();
        q->top = std::stoll(c.next().value);
        if (paren) c.expectSymbol(")");
    }
    do {
        SelectItem item;
        const Token& t = c.peek();
        if (t.isSymbol("*")) {
            c.next();
            item.star = true;
        } else if (t.kind == Token::Kind::Name && c.peek(1).isSymbol(".") && c.peek(2).isSymbol("*")) {
            item.star = true;
            item.starQualifier = c.next().name();
            c.next();
            c.next();
        } else if (t.kind == Token::Kind::Variable && c.peek(1).isSymbol("=")) {
            item.variable = c.next().text;
            c.next();
            item.expr = parseExpression(c);
        } else if (t.kind == Token::Kind::Name && !isReservedWord(t) && t.parts.size() == 1 && c.peek(1).isSymbol("=")) {
            item.alias = c.next().name();
            c.next();
            item.expr = parseExpression(c);
        } else {
            item.expr = parseExpression(c);
            if (item.expr->kind == Expr::Kind::Star) {
                item.star = true;
                item.expr = nullptr;
            } else {
                item.alias = optionalAlias(c);
                if (item.alias.empty() && item.expr->kind == Expr::Kind::Column) item.alias = item.expr->name.back();
            }
        }
        q->items.push_back(std::move(item));
    } while (c.acceptSymbol(","));
    if (c.accept("INTO")) {
        if (c.peek().kind != Token::Kind::Name) c.fail();
        q->into = c.next();
    }
    if (c.accept("FROM")) {
        q->from.push_back(tableRef(c));
        for (;;) {
            TableRef r;
            if (c.acceptSymbol(",")) {
                r = tableRef(c);
                r.join = "cross";
            } else if (c.peek().is("INNER") || c.peek().is("JOIN")) {
                c.accept("INNER");
                c.expect("JOIN");
                r = tableRef(c);
                r.join = "inner";
            } else if (c.peek().is("LEFT")) {
                c.next();
                c.accept("OUTER");
                c.expect("JOIN");
                r = tableRef(c);
                r.join = "left";
            } else {
                break;
            }
            if (r.join != "cross") {
                c.expect("ON");
                r.on = parseExpression(c);
            }
            q->from.push_back(std::move(r));
        }
    }
    if (c.accept("WHERE")) q->where = parseExpression(c);
    if (c.accept("GROUP")) {
        c.expect("BY");
        do q->groupBy.push_back(parseExpression(c));
        while (c.acceptSymbol(","));
    }
    return q;
}

}  // namespace

const Token& Cursor::peek(std::size_t ahead) const {
    const std::size_t i = at_ + ahead;
    return i < t_.size() ? t_[i] : t_.back();
}

const Token& Cursor::next() {
    const Token& t = peek();
    if (at_ + 1 < t_.size()) ++at_;
    return t;
}

bool Cursor::accept(const char* keyword) {
    if (!peek().is(keyword)) return false;
    next();
    return true;
}

bool Cursor::acceptSymbol(const char* symbol) {
    if (!peek().isSymbol(symbol)) return false;
    next();
    return true;
}

void Cursor::expect(const char* keyword) {
    if (!accept(keyword)) fail();
}

void Cursor::expectSymbol(const char* symbol) {
    if (!acceptSymbol(symbol)) fail();
}

void Cursor::fail() const {
    const Token& t = peek();
    // At the end of the batch the server names the last token it read.
    if (t.kind == Token::Kind::End) {
        const Token& last = at_ > 0 ? t_[at_ - 1] : t;
        throw refuse::syntaxNear(last.text, isReservedWord(last));
    }
    throw refuse::syntaxNear(t.kind == Token::Kind::String ? t.value : t.text, isReservedWord(t));
}

std::string Cursor::textFrom(std::size_t from) const {
    // Tokens as written; a blank only where two words would otherwise run together.
    std::string out;
    const auto word = [](const Token& t) {
        return t.kind == Token::Kind::Name || t.kind == Token::Kind::Number || t.kind == Token::Kind::String ||
               t.kind == Token::Kind::Variable;
    };
    for (std::size_t i = from; i < at_ && i < t_.size(); ++i) {
        if (i > from && word(t_[i]) && word(t_[i - 1])) out += ' ';
        out += t_[i].text;
    }
    return out;
}

bool isReservedWord(const Token& t) {
    return t.kind == Token::Kind::Name && !t.quoted && t.parts.size() == 1 && reservedWords().count(t.parts[0]) > 0;
}

ExprPtr parseExpression(Cursor& c) { return ExpressionParser(c).expression(); }

SelectPtr parseSelect(Cursor& c) {
    SelectPtr first = selectCore(c);
    while (c.peek().is("UNION")) {
        c.next();
        c.expect("ALL");
        first->unionAll.push_back(selectCore(c));
    }
    if (c.accept("ORDER")) {
        c.expect("BY");
        do {
            ExprPtr e = parseExpression(c);
            bool descending = false;
            if (c.accept("DESC")) descending = true;
            else c.accept("ASC");
            first->orderBy.emplace_back(e, descending);
        } while (c.acceptSymbol(","));
    }
    return first;
}

SqlType parseType(Cursor& c) {
    const Token& t = c.peek();
    if (t.kind != Token::Kind::Name || (isReservedWord(t) && !t.is("IDENTITY"))) c.fail();
    SqlType type;
    type.name = foldName(c.next().name());
    if (type.isExactNumeric()) {
        // "decimal and numeric (Transact-SQL)": the default precision is 18 and the default scale 0.
        type.precision = 18;
        type.scale = 0;
    } else if (type.isCharacter() || type.isBinary()) {
        type.length = 1;
    } else if (type.name == "datetime2" || type.name == "time") {
        type.scale = 7;
    }
    if (c.acceptSymbol("(")) {
        if (c.accept("MAX")) {
            type.length = -1;
        } else {
            if (c.peek().kind != Token::Kind::Number) c.fail();
            const int first = std::stoi(c.next().value);
            if (type.isExactNumeric()) {
                type.precision = first;
                type.scale = c.acceptSymbol(",") ? std::stoi(c.next().value) : 0;
            } else if (type.name == "datetime2" || type.name == "time") {
                type.scale = first;
            } else {
                type.length = first;
            }
        }
        c.expectSymbol(")");
    } else if (type.name == "timestamp" || type.name == "rowversion") {
        type.length = 8;
    }
    return type;
}

}  // namespace vz::test::model
