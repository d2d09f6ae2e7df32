#include "fakes/sql_tokens.h"

#include <cctype>

#include "support/name_compare.h"

namespace vz::test::model {

namespace {

bool nameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#' || (static_cast<unsigned char>(c) >= 0x80);
}
bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$' || c == '@' ||
           (static_cast<unsigned char>(c) >= 0x80);
}

class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        while (skipBlank(), at_ < s_.size()) out.push_back(next());
        out.push_back(Token{});
        return out;
    }

private:
    void skipBlank() {
        for (;;) {
            while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
            if (s_.compare(at_, 2, "--") == 0) {
                while (at_ < s_.size() && s_[at_] != '\n') ++at_;
            } else if (s_.compare(at_, 2, "/*") == 0) {
                const auto end = s_.find("*/", at_ + 2);
                at_ = end == std::string::npos ? s_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // A part of a name at the cursor: bracketed, double-quoted or plain; false when none.
    bool namePart(std::string& part, bool& quoted) {
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            std::string text;
            std::size_t i = at_ + 1;
            for (;; ++i) {
                if (i >= s_.size()) return false;
                if (s_[i] == close) {
                    if (i + 1 < s_.size() && s_[i + 1] == close) {
                        text += close;
                        ++i;
                        continue;
                    }
                    break;
                }
                text += s_[i];
            }
            at_ = i + 1;
            part = text;
            quoted = true;
            return true;
        }
        if (!nameStart(c)) return false;
        std::size_t i = at_;
        while (i < s_.size() && nameChar(s_[i])) ++i;
        part = s_.substr(at_, i - at_);
        at_ = i;
        quoted = false;
        return true;
    }

    Token name() {
        Token t;
        t.kind = Token::Kind::Name;
        const std::size_t start = at_;
        std::string part;
        bool quoted = false;
        if (!namePart(part, quoted)) return rest(start);
        t.parts.push_back(part);
        t.quoted = quoted;
        // Further parts: dots, blanks around them allowed, an omitted part between two dots.
        for (;;) {
            std::size_t probe = at_;
            while (probe < s_.size() && (s_[probe] == ' ' || s_[probe] == '\t')) ++probe;
            if (probe >= s_.size() || s_[probe] != '.') break;
            std::size_t after = probe + 1;
            while (after < s_.size() && (s_[after] == ' ' || s_[after] == '\t')) ++after;
            if (after < s_.size() && s_[after] == '*') break;   // "S.*": the dot and the star are symbols
            at_ = probe + 1;
            while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
            if (at_ < s_.size() && s_[at_] == '.') {
                t.parts.emplace_back();
                continue;
            }
            if (!namePart(part, quoted)) return rest(start);
            t.parts.push_back(part);
            t.quoted = quoted;
        }
        t.text = s_.substr(start, at_ - start);
        return t;
    }

    Token rest(std::size_t start) {
        Token t;
        t.kind = Token::Kind::Symbol;
        t.text = s_.substr(start);
        at_ = s_.size();
        return t;
    }

    Token next() {
        const std::size_t start = at_;
        const char c = s_[at_];
        if ((c == 'N' || c == 'n') && at_ + 1 < s_.size() && s_[at_ + 1] == '\'') {
            ++at_;
            Token t = literal(start);
            return t;
        }
        if (c == '\'') return literal(start);
        if (c == '[' || c == '"' || nameStart(c)) return name();
        if (c == '@') {
            std::size_t i = at_ + 1;
            while (i < s_.size() && nameChar(s_[i])) ++i;
            Token t;
            t.kind = Token::Kind::Variable;
            t.text = s_.substr(at_, i - at_);
            at_ = i;
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && at_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_ + 1])))) {
            std::size_t i = at_;
            if (s_.compare(at_, 2, "0x") == 0 || s_.compare(at_, 2, "0X") == 0) {
                i += 2;
                while (i < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i]))) ++i;
            } else {
                while (i < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i])) || s_[i] == '.')) ++i;
            }
            Token t;
            t.kind = Token::Kind::Number;
            t.text = t.value = s_.substr(at_, i - at_);
            at_ = i;
            return t;
        }
        for (const char* two : {"<>", "!=", ">=", "<=", "!<", "!>", "+=", "-=", "::"}) {
            if (s_.compare(at_, 2, two) == 0) {
                at_ += 2;
                Token t;
                t.kind = Token::Kind::Symbol;
                t.text = two;
                return t;
            }
        }
        ++at_;
        Token t;
        t.kind = Token::Kind::Symbol;
        t.text = std::string(1, c);
        return t;
    }

    Token literal(std::size_t start) {
        std::string value;
        std::size_t i = at_ + 1;
        for (;; ++i) {
            if (i >= s_.size()) return rest(start);
            if (s_[i] == '\'') {
                if (i + 1 < s_.size() && s_[i + 1] == '\'') {
                    value += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            value += s_[i];
        }
        at_ = i + 1;
        Token t;
        t.kind = Token::Kind::String;
        t.text = s_.substr(start, at_ - start);
        t.value = value;
        return t;
    }

    const std::string& s_;
    std::size_t at_ = 0;
};

}  // namespace

bool Token::is(const char* keyword) const {
    return kind == Kind::Name && !quoted && parts.size() == 1 && sameName(parts[0], keyword);
}

std::vector<Token> tokenize(const std::string& batch) { return Lexer(batch).run(); }

}  // namespace vz::test::model
