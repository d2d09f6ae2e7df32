#include <cctype>

#include "fakes/sql_model_refusals.h"
#include "fakes/sql_model_session.h"
#include "fakes/sql_model_values.h"

namespace vz::test::model {

namespace {

bool isGlobalTemp(const std::string& object) { return object.rfind("##", 0) == 0; }
bool isLocalTemp(const std::string& object) { return !isGlobalTemp(object) && object.rfind('#', 0) == 0; }

// The outer parentheses that wrap the whole text, if any.
bool wrapped(const std::string& text) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
    int depth = 0;
    bool literal = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\'') literal = !literal;
        if (literal) continue;
        if (ch == '(') ++depth;
        if (ch == ')' && --depth == 0 && i + 1 < text.size()) return false;
    }
    return true;
}

}  // namespace

ModelDatabase& Context::database(const std::string& name) {
    const std::string& wanted = name.empty() ? session.database : name;
    const auto it = state.databases.find(wanted);
    if (it == state.databases.end()) throw refuse::databaseNotFound(wanted);
    return it->second;
}

ModelTable* Context::findTable(const Token& name) {
    if (name.kind != Token::Kind::Name) return nullptr;
    const std::string& object = name.name();
    if (isGlobalTemp(object)) {
        const auto it = state.globalTemps.find(object);
        return it == state.globalTemps.end() ? nullptr : &it->second;
    }
    if (isLocalTemp(object)) {
        const auto it = session.temps.find(object);
        return it == session.temps.end() ? nullptr : &it->second;
    }
    const std::string db = name.parts.size() >= 3 ? name.parts[name.parts.size() - 3] : std::string();
    const auto d = state.databases.find(db.empty() ? session.database : db);
    if (d == state.databases.end()) return nullptr;
    const auto it = d->second.tables.find(object);
    return it == d->second.tables.end() ? nullptr : &it->second;
}

ModelTable& Context::table(const Token& name) {
    if (ModelTable* t = findTable(name)) return *t;
    throw refuse::invalidObject(name.text);
}

Named<ModelTable>& Context::tableHome(const Token& name) {
    const std::string& object = name.name();
    if (isGlobalTemp(object)) return state.globalTemps;
    if (isLocalTemp(object)) return session.temps;
    const std::string db = name.parts.size() >= 3 ? name.parts[name.parts.size() - 3] : std::string();
    return database(db).tables;
}

std::string Context::databaseOf(const Token& name) const {
    const std::string& object = name.name();
    if (object.rfind('#', 0) == 0) return "tempdb";
    const std::string db = name.parts.size() >= 3 ? name.parts[name.parts.size() - 3] : std::string();
    return db.empty() ? session.database : db;
}

std::string Context::qualified(const Token& name) const { return databaseOf(name) + ".dbo." + name.name(); }

bool Context::verboseTruncation(const Token& name) {
    const auto d = state.databases.find(databaseOf(name));
    const int level = d == state.databases.end() ? levels.front() : d->second.compatibilityLevel;
    return level >= 150;
}

bool Context::objectExists(ModelDatabase& db, const std::string& name) const {
    if (db.tables.count(name) || db.objects.count(name)) return true;
    for (const auto& [tableName, t] : db.tables) {
        for (const auto& d : t.defaults)
            if (sameName(d.name, name)) return true;
        for (const auto& k : t.constraints)
            if (sameName(k.name, name)) return true;
    }
    return false;
}

std::string keptDefinition(const std::string& expression) {
    std::string inner = expression;
    while (wrapped(inner)) inner = inner.substr(1, inner.size() - 2);
    bool number = !inner.empty();
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char ch = inner[i];
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || (i == 0 && ch == '-'))) number = false;
    }
    return number ? "((" + inner + "))" : "(" + inner + ")";
}

db::Value defaultValue(const std::string& definition, QueryHost& host) {
    const auto tokens = tokenize(definition);
    Cursor c(tokens);
    return evaluate(parseExpression(c), host);
}

Relation tableRelation(Context& ctx, const ModelTable& table, QueryHost& host) {
    (void)ctx;
    Relation r;
    for (const ModelColumn& col : table.columns) {
        db::ColumnType type = db::ColumnType::Other;
        if (col.type.isCharacter()) type = db::ColumnType::Text;
        else if (col.type.isInteger()) type = db::ColumnType::Integer;
        else if (col.type.isExactNumeric() || col.type.isMoney()) type = db::ColumnType::Decimal;
        else if (sameName(col.type.name, "bit")) type = db::ColumnType::Bit;
        else if (sameName(col.type.name, "float") || sameName(col.type.name, "real")) type = db::ColumnType::Float;
        r.columns.push_back({col.name, type, col.identity || !col.computed.empty() || col.type.isRowVersion()});
        r.types.push_back(col.type);
    }
    r.rows = table.rows;
    std::vector<std::pair<std::size_t, ExprPtr>> computed;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].computed.empty()) continue;
        const auto tokens = tokenize(table.columns[i].computed);
        Cursor c(tokens);
        computed.emplace_back(i, parseExpression(c));
    }
    for (auto& row : r.rows)
        for (const auto& [i, e] : computed) {
            try {
                row[i] = evaluateOnRow(e, r, row, host);
            } catch (const RefusalError&) {
                row[i] = db::Value();
            }
        }
    return r;
}

}  // namespace vz::test::model
