#pragma once
#include <string>
#include <vector>

namespace vz::test::model {

// One lexical token of a T-SQL batch. Comments and white space are dropped; a multi-part name
// ("[FIRMA]..##SloupceA", "dbo.T", "tempdb..#x") is one token with its parts (an omitted part
// is empty).
struct Token {
    enum class Kind { Name, String, Number, Variable, Symbol, End };
    Kind kind = Kind::End;
    std::string text;                 // the token as written
    std::vector<std::string> parts;   // Name: the parts without brackets or quotes
    bool quoted = false;              // Name: the last part was bracketed or double-quoted
    std::string value;                // String: the literal's value; Number: its digits

    // The last part of a name: the object itself.
    const std::string& name() const { return parts.back(); }
    // A keyword: an unquoted one-part name, compared ignoring case.
    bool is(const char* keyword) const;
    bool isSymbol(const char* symbol) const { return kind == Kind::Symbol && text == symbol; }
};

// Splits a batch into tokens (the last is End). An unterminated literal or bracket leaves the
// rest of the batch as one token that no statement accepts.
std::vector<Token> tokenize(const std::string& batch);

}  // namespace vz::test::model
