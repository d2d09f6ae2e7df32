#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/result_set.h"
#include "fakes/sql_model_state.h"
#include "fakes/sql_tokens.h"

namespace vz::test::model {

struct Expr;
struct SelectQuery;
using ExprPtr = std::shared_ptr<Expr>;
using SelectPtr = std::shared_ptr<SelectQuery>;

// An expression of a statement: parsed once, evaluated per row.
struct Expr {
    enum class Kind { Literal, Column, Variable, Call, Binary, Not, Negate, IsNull, In, Exists, Case, Subquery, Star };
    Kind kind = Kind::Literal;
    db::Value value;
    std::vector<std::string> name;   // Column: its parts; Call: the function's name
    std::string op;                  // Binary: "+", "=", "AND", "LIKE"...
    std::vector<ExprPtr> args;       // operands; In: the list; Case: when/then pairs then else
    SelectPtr query;                 // Exists, In with a subquery, Subquery
    SqlType type;                    // CONVERT / CAST target
    bool negated = false;            // IS NOT NULL, NOT IN, NOT EXISTS, NOT LIKE
    std::string text;                // the source text, for a column's name
};

struct TableRef {
    Token name;                      // a table or catalogue view
    SelectPtr derived;               // or a derived table
    std::string alias;
    std::string join;                // "", "inner", "left", "cross"
    ExprPtr on;
};

struct SelectItem {
    ExprPtr expr;
    std::string alias;               // the output column's name
    std::string variable;            // SELECT @v = expr
    bool star = false;
    std::string starQualifier;
};

struct SelectQuery {
    bool distinct = false;
    std::optional<long long> top;
    std::vector<SelectItem> items;
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    std::vector<std::pair<ExprPtr, bool>> orderBy;   // expression, descending
    std::vector<SelectPtr> unionAll;
    std::optional<Token> into;
};

// Rows with named columns: a table, a catalogue view or a query's answer.
struct Relation {
    std::vector<db::Column> columns;
    std::vector<std::vector<db::Value>> rows;
    std::vector<SqlType> types;   // for SELECT INTO: the source columns' types (empty: untyped)
};

// What evaluation needs of the server.
class QueryHost {
public:
    virtual ~QueryHost() = default;
    virtual Relation scan(const Token& name) = 0;
    // A function of the server (object_id, COLUMNPROPERTY...); nullopt when it is none.
    virtual std::optional<db::Value> call(const std::string& function, const std::vector<db::Value>& args) = 0;
    virtual db::Value variable(const std::string& name) = 0;
    virtual void assign(const std::string& name, const db::Value& value) = 0;
};

// A position in the token list with the syntax checks of the parsers.
class Cursor {
public:
    explicit Cursor(const std::vector<Token>& tokens) : t_(tokens) {}
    const Token& peek(std::size_t ahead = 0) const;
    const Token& next();
    bool atEnd() const { return peek().kind == Token::Kind::End; }
    bool accept(const char* keyword);
    bool acceptSymbol(const char* symbol);
    void expect(const char* keyword);
    void expectSymbol(const char* symbol);
    [[noreturn]] void fail() const;   // the server's syntax error near the current token
    std::size_t position() const { return at_; }
    void rewind(std::size_t to) { at_ = to; }
    std::string textFrom(std::size_t from) const;

private:
    const std::vector<Token>& t_;
    std::size_t at_ = 0;
};

// Whether the name is one of the keywords a column alias cannot be.
bool isReservedWord(const Token& t);

ExprPtr parseExpression(Cursor& c);
SelectPtr parseSelect(Cursor& c);   // at SELECT; UNION ALL and ORDER BY included
SqlType parseType(Cursor& c);       // "varchar(20)", "numeric(18,2)", "int", "varchar(max)"

// Evaluates one expression with no row in scope.
db::Value evaluate(const ExprPtr& e, QueryHost& host);
// Evaluates one expression over a row of a relation (a computed column, a check).
// `alias` and `table` are the names its columns may be qualified with.
db::Value evaluateOnRow(const ExprPtr& e, const Relation& relation, const std::vector<db::Value>& row, QueryHost& host,
                        const std::string& alias = {}, const std::string& table = {});
// Runs a query.
Relation runSelect(const SelectQuery& q, QueryHost& host);

}  // namespace vz::test::model
