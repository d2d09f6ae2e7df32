#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "fakes/sql_model_query.h"
#include "fakes/sql_model_refusals.h"
#include "fakes/sql_model_types.h"
#include "fakes/sql_model_values.h"

namespace vz::test::model {

namespace {

struct Binding {
    std::string alias;
    std::string table;
    const Relation* relation = nullptr;
    const std::vector<db::Value>* row = nullptr;   // null: the outer side of a left join found none
};

struct Frame {
    std::vector<Binding> bindings;
    const Frame* outer = nullptr;
    // ORDER BY sees the output's names first.
    const std::vector<db::Column>* outputColumns = nullptr;
    const std::vector<db::Value>* outputRow = nullptr;
    // An aggregate's rows: the frames of its group.
    const std::vector<Frame>* group = nullptr;
};

bool isAggregate(const std::string& name) {
    for (const char* a : {"COUNT", "COUNT_BIG", "MAX", "MIN", "SUM", "AVG"})
        if (sameName(name, a)) return true;
    return false;
}

bool hasAggregate(const ExprPtr& e) {
    if (!e) return false;
    if (e->kind == Expr::Kind::Call && isAggregate(e->name[0])) return true;
    for (const auto& a : e->args)
        if (hasAggregate(a)) return true;
    return false;
}

bool isTrue(const db::Value& v) { return !v.isNull() && kindOf(v) == ValueKind::Bit && v.asBool(); }

int columnIndexIn(const std::vector<db::Column>& columns, const std::string& name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (sameName(columns[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool likeMatch(const std::string& text, std::size_t t, const std::string& pattern, std::size_t p) {
    for (; p < pattern.size(); ++p, ++t) {
        if (pattern[p] == '%') {
            for (std::size_t k = t; k <= text.size(); ++k)
                if (likeMatch(text, k, pattern, p + 1)) return true;
            return false;
        }
        if (t >= text.size()) return false;
        if (pattern[p] != '_' && foldName(std::string(1, pattern[p])) != foldName(std::string(1, text[t]))) return false;
    }
    return t == text.size();
}

std::string decimalText(long double d) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.10f", static_cast<double>(d));
    std::string s = buf;
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        const bool point = s.back() == '.';
        s.pop_back();
        if (point) break;
    }
    return s;
}

bool sameRow(const std::vector<db::Value>& a, const std::vector<db::Value>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].isNull() != b[i].isNull()) return false;
        if (!a[i].isNull() && compareValues(a[i], b[i]) != 0) return false;
    }
    return true;
}

class Evaluator {
public:
    explicit Evaluator(QueryHost& host) : host_(host) {}

    db::Value eval(const Expr& e, const Frame& f) {
        switch (e.kind) {
            case Expr::Kind::Literal: return e.value;
            case Expr::Kind::Column: return column(e.name, f);
            case Expr::Kind::Variable: return host_.variable(e.name[0]);
            case Expr::Kind::Star: return db::Value(static_cast<std::int64_t>(1));
            case Expr::Kind::Not: {
                const db::Value v = eval(*e.args[0], f);
                return v.isNull() ? v : db::Value(!isTrue(v));
            }
            case Expr::Kind::Negate: {
                const db::Value v = eval(*e.args[0], f);
                if (v.isNull()) return v;
                const ValueKind k = kindOf(v);
                if (k == ValueKind::Integer) return db::Value(-v.asInt());
                if (k == ValueKind::Decimal) {
                    const std::string t = v.asString();
                    return db::Value(db::Value::DecimalText{t[0] == '-' ? t.substr(1) : "-" + t});
                }
                return db::Value(-v.asDouble());
            }
            case Expr::Kind::IsNull: return db::Value(eval(*e.args[0], f).isNull() != e.negated);
            case Expr::Kind::In: return in(e, f);
            case Expr::Kind::Exists: {
                const Relation r = run(*e.query, &f);
                return db::Value(!r.rows.empty());
            }
            case Expr::Kind::Subquery: {
                const Relation r = run(*e.query, &f);
                return r.rows.empty() || r.rows[0].empty() ? db::Value() : r.rows[0][0];
            }
            case Expr::Kind::Case: {
                for (std::size_t i = 0; i + 1 < e.args.size(); i += 2)
                    if (isTrue(eval(*e.args[i], f))) return eval(*e.args[i + 1], f);
                return e.args.back() ? eval(*e.args.back(), f) : db::Value();
            }
            case Expr::Kind::Binary: return binary(e, f);
            case Expr::Kind::Call: return call(e, f);
        }
        return {};
    }

    Relation run(const SelectQuery& q, const Frame* outer) {
        Relation out = runCore(q, outer);
        for (const auto& part : q.unionAll) {
            Relation more = runCore(*part, outer);
            if (more.columns.size() != out.columns.size()) throw refuse::syntaxNear("UNION", true);
            for (auto& r : more.rows) out.rows.push_back(std::move(r));
        }
        if (!q.orderBy.empty()) order(out, q, outer);
        if (q.top && static_cast<long long>(out.rows.size()) > *q.top) out.rows.resize(static_cast<std::size_t>(*q.top));
        return out;
    }

private:
    db::Value column(const std::vector<std::string>& parts, const Frame& frame) {
        const std::string& name = parts.back();
        for (const Frame* f = &frame; f; f = f->outer) {
            if (parts.size() == 1 && f->outputColumns) {
                const int i = columnIndexIn(*f->outputColumns, name);
                if (i >= 0) return (*f->outputRow)[static_cast<std::size_t>(i)];
            }
            for (const Binding& b : f->bindings) {
                if (parts.size() >= 2) {
                    const std::string& qualifier = parts[parts.size() - 2];
                    if (!sameName(qualifier, b.alias) && !sameName(qualifier, b.table)) continue;
                }
                const int i = columnIndexIn(b.relation->columns, name);
                if (i >= 0) return b.row ? (*b.row)[static_cast<std::size_t>(i)] : db::Value();
            }
        }
        throw refuse::invalidColumn(name);
    }

    db::Value in(const Expr& e, const Frame& f) {
        const db::Value v = eval(*e.args[0], f);
        if (v.isNull()) return {};
        std::vector<db::Value> candidates;
        if (e.query) {
            for (const auto& row : run(*e.query, &f).rows)
                if (!row.empty()) candidates.push_back(row[0]);
        } else {
            for (std::size_t i = 1; i < e.args.size(); ++i) candidates.push_back(eval(*e.args[i], f));
        }
        bool unknown = false;
        for (const auto& c : candidates) {
            if (c.isNull()) unknown = true;
            else if (compareValues(v, c) == 0) return db::Value(!e.negated);
        }
        return unknown ? db::Value() : db::Value(e.negated);
    }

    db::Value binary(const Expr& e, const Frame& f) {
        const std::string& op = e.op;
        if (op == "AND" || op == "OR") {
            const db::Value l = eval(*e.args[0], f);
            if (op == "AND" && !l.isNull() && !isTrue(l)) return db::Value(false);
            if (op == "OR" && isTrue(l)) return db::Value(true);
            const db::Value r = eval(*e.args[1], f);
            if (op == "AND") {
                if (!r.isNull() && !isTrue(r)) return db::Value(false);
                return l.isNull() || r.isNull() ? db::Value() : db::Value(true);
            }
            if (isTrue(r)) return db::Value(true);
            return l.isNull() || r.isNull() ? db::Value() : db::Value(false);
        }
        const db::Value l = eval(*e.args[0], f), r = eval(*e.args[1], f);
        if (l.isNull() || r.isNull()) return {};
        if (op == "LIKE") return db::Value(likeMatch(l.asString(), 0, r.asString(), 0) != e.negated);
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            const int c = compareValues(l, r);
            const bool b = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0
                                                                        : op == "<=" ? c <= 0 : c >= 0;
            return db::Value(b);
        }
        const ValueKind kl = kindOf(l), kr = kindOf(r);
        if (op == "+" && !isNumeric(kl) && !isNumeric(kr)) return db::Value(l.asString() + r.asString());
        const auto number = [](const db::Value& v, ValueKind k) -> db::Value {
            if (isNumeric(k)) return v;
            return convertTo(v, SqlType{"int"}, StoreTarget{});
        };
        const db::Value a = number(l, kl), b = number(r, kr);
        const ValueKind ka = kindOf(a), kb = kindOf(b);
        const bool integers = (ka == ValueKind::Integer || ka == ValueKind::Bit) && (kb == ValueKind::Integer || kb == ValueKind::Bit);
        if (integers) {
            const std::int64_t x = a.asInt(), y = b.asInt();
            if (op == "+") return db::Value(x + y);
            if (op == "-") return db::Value(x - y);
            if (op == "*") return db::Value(x * y);
            if (op == "&") return db::Value(x & y);
            if (op == "|") return db::Value(x | y);
            if (y == 0) throw RefusalError({{8134, 16, "22012", "Divide by zero error encountered."}}, false);
            return db::Value(op == "/" ? x / y : x % y);
        }
        const long double x = std::strtold(a.asString().c_str(), nullptr), y = std::strtold(b.asString().c_str(), nullptr);
        long double z = 0;
        if (op == "+") z = x + y;
        else if (op == "-") z = x - y;
        else if (op == "*") z = x * y;
        else if (op == "/") {
            if (y == 0) throw RefusalError({{8134, 16, "22012", "Divide by zero error encountered."}}, false);
            z = x / y;
        } else throw refuse::syntaxNear(op, false);
        if (ka == ValueKind::Float || kb == ValueKind::Float) return db::Value(static_cast<double>(z));
        return db::Value(db::Value::DecimalText{decimalText(z)});
    }

    db::Value aggregate(const Expr& e, const Frame& f) {
        const std::string& name = e.name[0];
        std::vector<db::Value> values;
        const std::vector<Frame>& rows = *f.group;
        for (const Frame& row : rows) {
            if (e.args.empty() || e.args[0]->kind == Expr::Kind::Star) {
                values.emplace_back(std::int64_t{1});
                continue;
            }
            const db::Value v = eval(*e.args[0], row);
            if (!v.isNull()) values.push_back(v);
        }
        if (sameName(name, "COUNT") || sameName(name, "COUNT_BIG")) return db::Value(static_cast<std::int64_t>(values.size()));
        if (values.empty()) return {};
        if (sameName(name, "MAX") || sameName(name, "MIN")) {
            db::Value best = values[0];
            for (const auto& v : values) {
                const int c = compareValues(v, best);
                if (sameName(name, "MAX") ? c > 0 : c < 0) best = v;
            }
            return best;
        }
        long double sum = 0;
        bool integers = true;
        for (const auto& v : values) {
            sum += std::strtold(v.asString().c_str(), nullptr);
            integers = integers && kindOf(v) == ValueKind::Integer;
        }
        if (sameName(name, "AVG")) sum /= static_cast<long double>(values.size());
        if (integers) return db::Value(static_cast<std::int64_t>(sum));
        return db::Value(db::Value::DecimalText{decimalText(sum)});
    }

    db::Value call(const Expr& e, const Frame& f) {
        const std::string& name = e.name[0];
        if (isAggregate(name)) {
            if (!f.group) throw refuse::syntaxNear(name, false);
            return aggregate(e, f);
        }
        if (sameName(name, "CONVERT") || sameName(name, "CAST") || sameName(name, "TRY_CONVERT") ||
            sameName(name, "TRY_CAST")) {
            const db::Value v = eval(*e.args[0], f);
            try {
                return convertTo(v, e.type, StoreTarget{});
            } catch (const RefusalError&) {
                if (sameName(name, "TRY_CONVERT") || sameName(name, "TRY_CAST")) return {};
                throw;
            }
        }
        std::vector<db::Value> args;
        for (const auto& a : e.args) args.push_back(eval(*a, f));
        static const db::Value none;
        const auto arg = [&](std::size_t i) -> const db::Value& { return i < args.size() ? args[i] : none; };
        if (sameName(name, "ISNULL") || sameName(name, "COALESCE")) {
            for (const auto& a : args)
                if (!a.isNull()) return a;
            return {};
        }
        if (sameName(name, "QUOTENAME")) {
            if (arg(0).isNull()) return {};
            std::string out = "[";
            for (char ch : arg(0).asString()) out += ch == ']' ? std::string("]]") : std::string(1, ch);
            return db::Value(out + "]");
        }
        // CHARINDEX(sought, searched): the 1-based place of the first match, 0 when none, NULL
        // when either is NULL (letter case ignored, as under the default collation).
        if (sameName(name, "CHARINDEX")) {
            if (arg(0).isNull() || arg(1).isNull()) return {};
            std::string sought = arg(0).asString(), searched = arg(1).asString();
            for (auto* text : {&sought, &searched})
                for (char& ch : *text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            const auto at = sought.empty() ? std::string::npos : searched.find(sought);
            return db::Value(static_cast<std::int64_t>(at == std::string::npos ? 0 : at + 1));
        }
        if (sameName(name, "LEN")) {
            if (arg(0).isNull()) return {};
            std::string s = arg(0).asString();
            while (!s.empty() && s.back() == ' ') s.pop_back();
            std::int64_t n = 0;
            for (unsigned char ch : s)
                if ((ch & 0xC0) != 0x80) ++n;
            return db::Value(n);
        }
        if (sameName(name, "DATALENGTH")) {
            if (arg(0).isNull()) return {};
            if (const auto* b = arg(0).bytes()) return db::Value(static_cast<std::int64_t>(b->size()));
            return db::Value(static_cast<std::int64_t>(arg(0).asString().size()));
        }
        if (sameName(name, "LTRIM") || sameName(name, "RTRIM")) {
            if (arg(0).isNull()) return {};
            std::string s = arg(0).asString();
            if (sameName(name, "LTRIM")) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
            else while (!s.empty() && s.back() == ' ') s.pop_back();
            return db::Value(s);
        }
        if (sameName(name, "UPPER") || sameName(name, "LOWER")) {
            if (arg(0).isNull()) return {};
            std::string s = arg(0).asString();
            for (char& ch : s) ch = static_cast<char>(sameName(name, "UPPER") ? std::toupper(static_cast<unsigned char>(ch)) : std::tolower(static_cast<unsigned char>(ch)));
            return db::Value(s);
        }
        if (sameName(name, "STR")) {
            if (arg(0).isNull()) return {};
            std::string s = std::to_string(std::llround(arg(0).asDouble()));
            return db::Value(std::string(s.size() < 10 ? 10 - s.size() : 0, ' ') + s);
        }
        if (sameName(name, "CHAR")) return db::Value(std::string(1, static_cast<char>(arg(0).asInt())));
        if (sameName(name, "ABS")) {
            const db::Value v = arg(0);
            if (kindOf(v) == ValueKind::Integer) return db::Value(v.asInt() < 0 ? -v.asInt() : v.asInt());
            return db::Value(std::fabs(v.asDouble()));
        }
        if (auto answer = host_.call(name, args)) return *answer;
        // Error 195 (events and errors 0-999): "is not a recognized built-in function name".
        throw RefusalError({{195, 15, "42000", "'" + name + "' is not a recognized built-in function name."}}, true);
    }

    Relation source(const TableRef& ref, const Frame* outer) {
        if (ref.derived) return run(*ref.derived, outer);
        return host_.scan(ref.name);
    }

    Relation runCore(const SelectQuery& q, const Frame* outer) {
        // Every row of the joined sources: one row pointer per source.
        std::vector<std::vector<const std::vector<db::Value>*>> combos{{}};
        Frame frame;
        frame.outer = outer;
        for (const TableRef& ref : q.from) {
            kept_.push_back(source(ref, outer));
            const Relation& rel = kept_.back();
            frame.bindings.push_back({ref.alias, ref.name.kind == Token::Kind::Name ? ref.name.name() : std::string(), &rel, nullptr});
            std::vector<std::vector<const std::vector<db::Value>*>> joined;
            for (const auto& combo : combos) {
                bool matched = false;
                for (const auto& row : rel.rows) {
                    auto next = combo;
                    next.push_back(&row);
                    if (ref.on) {
                        bind(frame, next);
                        if (!isTrue(eval(*ref.on, frame))) continue;
                    }
                    joined.push_back(std::move(next));
                    matched = true;
                }
                if (!matched && ref.join == "left") {
                    auto next = combo;
                    next.push_back(nullptr);
                    joined.push_back(std::move(next));
                }
            }
            combos = std::move(joined);
        }
        std::vector<Frame> frames;
        for (const auto& combo : combos) {
            bind(frame, combo);
            if (q.where && !isTrue(eval(*q.where, frame))) continue;
            frames.push_back(frame);
        }

        Relation out;
        // The output's columns.
        for (const SelectItem& item : q.items) {
            if (!item.star) {
                out.columns.push_back({item.alias, db::ColumnType::Other, false});
                continue;
            }
            for (const Binding& b : frame.bindings) {
                if (!item.starQualifier.empty() && !sameName(item.starQualifier, b.alias) && !sameName(item.starQualifier, b.table))
                    continue;
                for (std::size_t i = 0; i < b.relation->columns.size(); ++i) {
                    out.columns.push_back(b.relation->columns[i]);
                    if (q.from.size() == 1 && i < b.relation->types.size()) out.types.push_back(b.relation->types[i]);
                }
            }
        }
        bool aggregates = !q.groupBy.empty();
        for (const SelectItem& item : q.items) aggregates = aggregates || hasAggregate(item.expr);
        const auto project = [&](const Frame& row) {
            std::vector<db::Value> values;
            for (const SelectItem& item : q.items) {
                if (!item.star) {
                    values.push_back(eval(*item.expr, row));
                    continue;
                }
                for (const Binding& b : row.bindings) {
                    if (!item.starQualifier.empty() && !sameName(item.starQualifier, b.alias) && !sameName(item.starQualifier, b.table))
                        continue;
                    for (std::size_t i = 0; i < b.relation->columns.size(); ++i)
                        values.push_back(b.row ? (*b.row)[i] : db::Value());
                }
            }
            return values;
        };
        if (!aggregates) {
            for (const Frame& row : frames) out.rows.push_back(project(row));
        } else {
            // Groups in the order first met; without GROUP BY one group, rows or none.
            std::vector<std::vector<db::Value>> keys;
            std::vector<std::vector<Frame>> groups;
            for (const Frame& row : frames) {
                std::vector<db::Value> key;
                for (const auto& g : q.groupBy) key.push_back(eval(*g, row));
                std::size_t at = 0;
                while (at < keys.size() && !sameRow(keys[at], key)) ++at;
                if (at == keys.size()) {
                    keys.push_back(key);
                    groups.emplace_back();
                }
                groups[at].push_back(row);
            }
            if (groups.empty() && q.groupBy.empty()) {
                groups.emplace_back();
            }
            for (const auto& group : groups) {
                Frame row = group.empty() ? frame : group.front();
                if (group.empty()) bind(row, std::vector<const std::vector<db::Value>*>(frame.bindings.size(), nullptr));
                row.group = &group;
                out.rows.push_back(project(row));
            }
        }
        if (q.distinct) {
            std::vector<std::vector<db::Value>> unique;
            for (auto& r : out.rows) {
                bool seen = false;
                for (const auto& u : unique) seen = seen || sameRow(u, r);
                if (!seen) unique.push_back(std::move(r));
            }
            out.rows = std::move(unique);
        }
        for (const SelectItem& item : q.items)
            if (!item.variable.empty()) {
                const std::size_t i = static_cast<std::size_t>(&item - &q.items[0]);
                for (const auto& r : out.rows) host_.assign(item.variable, r[i]);
            }
        lastFrames_ = std::move(frames);
        return out;
    }

    static void bind(Frame& frame, const std::vector<const std::vector<db::Value>*>& combo) {
        for (std::size_t i = 0; i < frame.bindings.size(); ++i) frame.bindings[i].row = i < combo.size() ? combo[i] : nullptr;
    }

    void order(Relation& out, const SelectQuery& q, const Frame* outer) {
        // Keys from the output row (names and positions) or, for a single select, its source row.
        const bool sourceRows = q.unionAll.empty() && lastFrames_.size() == out.rows.size();
        std::vector<std::pair<std::vector<db::Value>, std::size_t>> keyed;
        for (std::size_t r = 0; r < out.rows.size(); ++r) {
            Frame f = sourceRows ? lastFrames_[r] : Frame{};
            if (!sourceRows) f.outer = outer;
            f.outputColumns = &out.columns;
            f.outputRow = &out.rows[r];
            std::vector<db::Value> key;
            for (const auto& [e, descending] : q.orderBy) {
                if (e->kind == Expr::Kind::Literal && kindOf(e->value) == ValueKind::Integer) {
                    const auto at = static_cast<std::size_t>(e->value.asInt() - 1);
                    key.push_back(at < out.rows[r].size() ? out.rows[r][at] : db::Value());
                } else {
                    key.push_back(eval(*e, f));
                }
            }
            keyed.emplace_back(std::move(key), r);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            for (std::size_t i = 0; i < q.orderBy.size(); ++i) {
                const db::Value &x = a.first[i], &y = b.first[i];
                int c = x.isNull() ? (y.isNull() ? 0 : -1) : y.isNull() ? 1 : compareValues(x, y);
                if (q.orderBy[i].second) c = -c;
                if (c != 0) return c < 0;
            }
            return false;
        });
        std::vector<std::vector<db::Value>> sorted;
        for (auto& [key, r] : keyed) sorted.push_back(std::move(out.rows[r]));
        out.rows = std::move(sorted);
    }

    QueryHost& host_;
    std::deque<Relation> kept_;   // the sources of every select run, alive while frames point at them
    std::vector<Frame> lastFrames_;
};

}  // namespace

db::Value evaluate(const ExprPtr& e, QueryHost& host) {
    Evaluator ev(host);
    return ev.eval(*e, Frame{});
}

db::Value evaluateOnRow(const ExprPtr& e, const Relation& relation, const std::vector<db::Value>& row, QueryHost& host,
                        const std::string& alias, const std::string& table) {
    Evaluator ev(host);
    Frame f;
    f.bindings.push_back({alias, table, &relation, &row});
    return ev.eval(*e, f);
}

Relation runSelect(const SelectQuery& q, QueryHost& host) {
    Evaluator ev(host);
    return ev.run(q, nullptr);
}

}  // namespace vz::test::model
