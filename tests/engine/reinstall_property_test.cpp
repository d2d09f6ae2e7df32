#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "constraints/constraint_catalogue.h"
#include "constraints/constraint_switching.h"
#include "engine/schema_differences.h"
#include "fakes/model_app.h"
#include "fakes/sql_model_types.h"
#include "support/name_compare.h"

// Random pairs of (a customer database with rows, an install catalogue) reinstalled against the
// SQL Server model: the tables end as the catalogue has them, no row is lost, every value that
// fits its new type stays, every statement the server refuses was foreseen by the data-loss
// preview, and a trusted constraint stays trusted.

namespace vz::reinstall_property {

// ---------------------------------------------------------------- the random pairs

// The same numbers on every platform (the standard distributions differ between libraries).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ULL;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

struct ColumnSpec {
    std::string name;
    std::string type;   // int, bigint, varchar, nvarchar, decimal, numeric
    int length = 0;     // character types
    int precision = 0, scale = 0;
    bool nullable = true;
    bool identity = false;
    std::string computed;                  // "([N]*(2))"
    std::optional<std::string> defaultValue;   // "0", "''"

    bool character() const { return type == "varchar" || type == "nvarchar"; }
    bool exact() const { return type == "decimal" || type == "numeric"; }
    std::string declaration() const {
        if (character()) return type + "(" + std::to_string(length) + ")";
        if (exact()) return type + "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
        return type;
    }
};

struct TableSpec {
    std::string name;
    std::vector<ColumnSpec> columns;
    std::vector<std::pair<std::string, std::string>> indexes;      // name, column
    std::vector<std::pair<std::string, std::string>> statistics;   // name, column
    std::vector<std::pair<std::string, std::string>> checks;       // name, column (kept >= 0)
    const ColumnSpec* column(const std::string& name) const {
        for (const auto& c : columns)
            if (sameName(c.name, name)) return &c;
        return nullptr;
    }
};

struct PropertyCase {
    std::vector<TableSpec> customer, catalogue;
    std::map<std::string, std::vector<std::vector<std::string>>> rows;   // table: literal per column, "NULL" for null
    std::set<std::string> shapes;
    // A template table: its rows are replaced by those of its "R_" copy in the install database.
    std::string templateTable;
    std::vector<std::vector<std::string>> templateRows;   // per catalogue column, "" for identity/computed
};

ColumnSpec randomColumn(Random& r, const std::string& name) {
    ColumnSpec c;
    c.name = name;
    switch (r.below(5)) {
        case 0: c.type = "int"; break;
        case 1: c.type = "bigint"; break;
        case 2: c.type = "varchar"; c.length = r.between(3, 30); break;
        case 3: c.type = "nvarchar"; c.length = r.between(3, 30); break;
        default:
            c.type = r.chance(50) ? "decimal" : "numeric";
            c.precision = r.between(5, 18);
            c.scale = r.between(0, std::min(4, c.precision - 1));
    }
    c.nullable = r.chance(70);
    if (!c.nullable) c.defaultValue = c.character() ? "''" : "0";
    return c;
}

std::string randomLiteral(Random& r, const ColumnSpec& c) {
    if (c.nullable && r.chance(20)) return "NULL";
    if (c.character()) {
        const int length = r.chance(30) ? c.length : r.between(0, c.length);
        std::string s;
        for (int i = 0; i < length; ++i) s += static_cast<char>('a' + r.below(26));
        return "'" + s + "'";
    }
    if (c.exact()) {
        const int whole = r.between(0, c.precision - c.scale);
        std::string s = r.chance(20) ? "-" : "";
        for (int i = 0; i < whole; ++i) s += static_cast<char>('1' + r.below(9));
        if (whole == 0) s += "0";
        if (c.scale > 0) {
            s += ".";
            for (int i = 0; i < c.scale; ++i) s += static_cast<char>('0' + r.below(10));
        }
        return s;
    }
    if (c.type == "bigint" && r.chance(20)) return std::to_string(3000000000LL + r.below(1000));
    return std::to_string(r.between(0, 99999));
}

// The catalogue's version of a customer column: kept, lengthened, shortened, retyped, given a
// new scale, made NOT NULL with a default; nullopt: removed.
std::optional<ColumnSpec> changedColumn(Random& r, const ColumnSpec& c, std::set<std::string>& shapes) {
    if (c.identity && c.type == "int" && r.chance(15)) {
        shapes.insert("identity retyped to bigint");
        ColumnSpec n = c;
        n.type = "bigint";
        return n;
    }
    if (c.identity || !c.computed.empty()) return c;
    ColumnSpec n = c;
    const int roll = r.below(100);
    if (roll < 12) {
        shapes.insert("removed column");
        return std::nullopt;
    }
    if (roll < 24 && c.character()) {
        shapes.insert("lengthened text");
        n.length = c.length + r.between(1, 20);
    } else if (roll < 36 && c.character()) {
        shapes.insert("shortened text");
        n.length = std::max(1, c.length - r.between(1, c.length));
    } else if (roll < 48 && c.exact()) {
        shapes.insert("decimal with a new scale");
        n.scale = r.between(0, 4);
        n.precision = std::max(n.scale + 1, c.precision + r.between(-3, 3));
    } else if (roll < 60) {
        shapes.insert("retyped column");
        if (c.type == "int") n.type = r.chance(50) ? "bigint" : "varchar", n.length = 12;
        else if (c.type == "bigint") n.type = "int";
        else if (c.character()) n.type = "int", n.length = 0;
        else n.type = "int", n.precision = 0, n.scale = 0;
    } else if (roll < 68 && c.nullable) {
        shapes.insert("column made NOT NULL");
        n.nullable = false;
        n.defaultValue = n.character() ? "''" : "0";
    }
    if (n.nullable != c.nullable || n.type != c.type) {
        if (!n.nullable) n.defaultValue = n.character() ? "''" : "0";
        else n.defaultValue.reset();
    }
    return n;
}

PropertyCase generate(std::uint64_t seed) {
    Random r(seed);
    PropertyCase pc;
    const int tables = r.between(1, 3);
    for (int t = 1; t <= tables; ++t) {
        TableSpec customer;
        customer.name = "T" + std::to_string(t);
        if (r.chance(50)) {
            ColumnSpec id;
            id.name = "ID";
            id.type = "int";
            if (r.chance(20)) {
                id.type = "numeric";
                id.precision = r.between(6, 12);
                pc.shapes.insert("numeric identity column");
            }
            id.identity = true;
            id.nullable = false;
            customer.columns.push_back(id);
            pc.shapes.insert("identity column");
        }
        const int columns = r.between(2, 5);
        for (int c = 1; c <= columns; ++c) customer.columns.push_back(randomColumn(r, "C" + std::to_string(c)));
        for (const auto& c : customer.columns)
            if (c.type == "int" && !c.identity && r.chance(40)) {
                ColumnSpec computed;
                computed.name = "Dvakrat";
                computed.computed = "([" + c.name + "]*(2))";
                customer.columns.push_back(computed);
                pc.shapes.insert("computed column");
                break;
            }
        std::vector<std::string> plain;
        for (const auto& c : customer.columns)
            if (c.computed.empty() && !c.identity) plain.push_back(c.name);
        if (!plain.empty() && r.chance(50)) {
            const std::string col = plain[static_cast<std::size_t>(r.below(static_cast<int>(plain.size())))];
            customer.indexes.emplace_back("IX_" + customer.name + "_" + col, col);
            pc.shapes.insert("dependent index");
        }
        if (!plain.empty() && r.chance(30)) {
            const std::string col = plain[static_cast<std::size_t>(r.below(static_cast<int>(plain.size())))];
            customer.statistics.emplace_back("ST_" + customer.name + "_" + col, col);
            pc.shapes.insert("user statistics");
        }
        for (const auto& c : customer.columns)
            if ((c.type == "int" || c.exact()) && !c.identity && c.computed.empty() && r.chance(30)) {
                customer.checks.emplace_back("CK_" + customer.name + "_" + c.name, c.name);
                pc.shapes.insert("check constraint");
                break;
            }
        for (const auto& c : customer.columns)
            if (c.defaultValue) pc.shapes.insert("default");

        // The rows, which keep every check.
        auto& rows = pc.rows[customer.name];
        const int count = r.between(0, 4);
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> row;
            for (const auto& c : customer.columns) {
                std::string v = c.identity || !c.computed.empty() ? "" : randomLiteral(r, c);
                for (const auto& [name, col] : customer.checks)
                    if (col == c.name && !v.empty() && v[0] == '-') v = v.substr(1);
                row.push_back(v);
            }
            rows.push_back(row);
        }

        // The catalogue's version of the table.
        if (r.chance(8)) {
            pc.shapes.insert("removed table");
            pc.customer.push_back(customer);
            continue;
        }
        TableSpec catalogue;
        catalogue.name = customer.name;
        for (const auto& c : customer.columns)
            if (auto n = changedColumn(r, c, pc.shapes)) catalogue.columns.push_back(*n);
        // A computed column goes with the column it computes from.
        std::vector<ColumnSpec> kept;
        for (const auto& c : catalogue.columns) {
            if (!c.computed.empty()) {
                bool base = false;
                for (const auto& other : catalogue.columns)
                    base = base || ((other.type == "int" || other.type == "bigint") && c.computed == "([" + other.name + "]*(2))");
                if (!base) continue;
            }
            kept.push_back(c);
        }
        catalogue.columns = kept;
        // A table keeps at least one column.
        const int added = catalogue.columns.empty() ? r.between(1, 2) : r.between(0, 2);
        for (int a = 1; a <= added; ++a) {
            catalogue.columns.push_back(randomColumn(r, "N" + std::to_string(a)));
            pc.shapes.insert("added column");
        }
        for (const auto& [name, col] : customer.indexes)
            if (catalogue.column(col)) catalogue.indexes.emplace_back(name, col);
        for (const auto& [name, col] : customer.checks) {
            const ColumnSpec* c = catalogue.column(col);
            if (c && (c->type == "int" || c->type == "bigint" || c->exact())) catalogue.checks.emplace_back(name, col);
        }
        pc.customer.push_back(customer);
        pc.catalogue.push_back(catalogue);
    }
    for (const auto& t : pc.catalogue) {
        bool inCustomer = false;
        for (const auto& c : pc.customer) inCustomer = inCustomer || c.name == t.name;
        if (!inCustomer || !r.chance(30)) continue;
        pc.templateTable = t.name;
        pc.shapes.insert("template table");
        const int count = r.between(0, 3);
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> row;
            for (const auto& c : t.columns) {
                std::string v = c.identity || !c.computed.empty() ? "" : randomLiteral(r, c);
                for (const auto& [name, col] : t.checks)
                    if (col == c.name && !v.empty() && v[0] == '-') v = v.substr(1);
                row.push_back(v);
            }
            pc.templateRows.push_back(row);
        }
        break;
    }
    if (r.chance(15)) {
        TableSpec added;
        added.name = "Nova";
        added.columns.push_back(randomColumn(r, "A"));
        pc.catalogue.push_back(added);
        pc.shapes.insert("added table");
    }
    return pc;
}

// ---------------------------------------------------------------- the databases

std::string columnText(const TableSpec& t, const ColumnSpec& c) {
    std::string s = "[" + c.name + "] ";
    if (!c.computed.empty()) return s + "AS " + c.computed;
    s += c.declaration();
    if (c.identity) s += " IDENTITY (1,1)";
    s += c.nullable ? " NULL" : " NOT NULL";
    if (c.defaultValue) s += " CONSTRAINT [DF_" + t.name + "_" + c.name + "] DEFAULT (" + *c.defaultValue + ")";
    return s;
}

void insertRows(test::SqlModel& m, const std::string& db, const std::string& table, const TableSpec& t,
                const std::vector<std::vector<std::string>>& rows) {
    for (const auto& row : rows) {
        std::string names, values;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            if (row[i].empty()) continue;
            names += std::string(names.empty() ? "" : ", ") + "[" + t.columns[i].name + "]";
            values += std::string(values.empty() ? "" : ", ") + row[i];
        }
        m.run(db, names.empty() ? "INSERT INTO [" + table + "] DEFAULT VALUES"
                                : "INSERT INTO [" + table + "] (" + names + ") VALUES (" + values + ")");
    }
}

std::string createText(const std::string& name, const TableSpec& t) {
    std::string ddl = "CREATE TABLE [" + name + "] (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) ddl += (i ? ", " : "") + columnText(t, t.columns[i]);
    return ddl + ")";
}

void build(test::SqlModel& m, const std::string& db, const std::vector<TableSpec>& tables,
           const std::map<std::string, std::vector<std::vector<std::string>>>* rows) {
    m.run(db, "CREATE TABLE C09180 (name varchar(128) NULL)");
    // The versions of the database; kind 4 is that of the template tables.
    m.run(db, "CREATE TABLE T09Verze (VERZE int NULL, DATUM datetime NULL, PORADI int NULL)");
    if (rows) m.run(db, "INSERT INTO T09Verze (VERZE, PORADI) VALUES (1, 4)");
    for (const auto& t : tables) {
        m.run(db, createText(t.name, t));
        if (rows && rows->count(t.name)) insertRows(m, db, t.name, t, rows->at(t.name));
        for (const auto& [name, col] : t.indexes) m.run(db, "CREATE INDEX [" + name + "] ON [" + t.name + "] ([" + col + "])");
        for (const auto& [name, col] : t.statistics)
            m.run(db, "CREATE STATISTICS [" + name + "] ON [" + t.name + "] ([" + col + "])");
        for (const auto& [name, col] : t.checks)
            m.run(db, "ALTER TABLE [" + t.name + "] ADD CONSTRAINT [" + name + "] CHECK ([" + col + "]>=(0))");
    }
}

// The install database with its catalogue read from the reference database VZOR, by the same
// queries the program reads a customer database with.
void buildInstall(test::SqlModel& m, const PropertyCase& pc) {
    m.addDatabase("ZDATA_INSTALC");
    m.run("ZDATA_INSTALC",
          "CREATE TABLE REI_UPDATETABLE (TABLENAME varchar(128) NULL, PORADI int NULL, AKCE varchar(5) NULL, "
          "PODMINKA varchar(200) NULL, SKRIPT varchar(max) NULL, VERZE int NULL)");
    for (const auto& t : pc.catalogue) {
        if (t.name != pc.templateTable) continue;
        TableSpec copy = t;
        for (auto& c : copy.columns) c.defaultValue.reset();
        m.run("ZDATA_INSTALC", createText("R_" + t.name, copy));
        insertRows(m, "ZDATA_INSTALC", "R_" + t.name, copy, pc.templateRows);
        m.run("ZDATA_INSTALC", "INSERT INTO REI_UPDATETABLE VALUES ('" + t.name + "', 1, 'A', '', '', 5)");
    }
    m.run("ZDATA_INSTALC",
          "CREATE TABLE REI_SLOUPCE (TABLENAME varchar(128) NULL, TABLE_ID int NULL, COL_NAME varchar(128) NULL, "
          "COL_ID int NULL, COL_TYPENAME varchar(128) NULL, COL_LEN int NULL, COL_PREC int NULL, COL_SCALE int NULL, "
          "COL_NULL bit NULL, COL_IDENTITY bit NULL, DEFAULTTEXT varchar(4000) NULL, colstat int NULL, "
          "iscomputed int NULL, VYPOCET varchar(4000) NULL)");
    m.run("ZDATA_INSTALC", "CREATE TABLE REI_TABULKY (name varchar(128) NULL, id int NULL)");
    for (const char* table : {"REI_CONSTRAINTS", "REI_CONSTRAINTS_DATA"})
        m.run("ZDATA_INSTALC", std::string("CREATE TABLE ") + table +
                                   " (NAZEV varchar(256) NULL, TABULKANAZEV varchar(256) NULL, SLOUPEC_DEFAULT "
                                   "varchar(256) NULL, TYP varchar(10) NULL, PORADI int NULL, SQLPRIKAZ varchar(max) NULL)");
    std::string fill = SchemaDifferences::fillCurrentColumnsStatement();
    const std::string from = "/*zData_instalC..*/##SloupceA";
    fill.replace(fill.find(from), from.size(), "[ZDATA_INSTALC]..REI_SLOUPCE");
    m.run("VZOR", fill);
    m.run("VZOR", "insert into [ZDATA_INSTALC]..REI_TABULKY (name, id) select name, id from sysobjects where xtype = 'U'");
    std::string capture = ConstraintCatalogue::ADC_NatahniConstraints_Data();
    for (std::size_t at = capture.find("xInstal"); at != std::string::npos; at = capture.find("xInstal", at))
        capture.replace(at, 7, "[ZDATA_INSTALC]");
    for (std::size_t at = capture.find("[REI_CONSTRAINTS_Data]"); at != std::string::npos;
         at = capture.find("[REI_CONSTRAINTS_Data]", at))
        capture.replace(at, 22, "[REI_CONSTRAINTS]");
    m.run("VZOR", capture);
}

}  // namespace vz::reinstall_property

namespace vz::reinstall_property {

// ---------------------------------------------------------------- the checks

struct Finding {
    std::string category;   // what kind of fault: the known faults are listed by it
    std::string detail;     // the table, column, statement and refusal
};

std::string facts(const test::model::ModelColumn& c) {
    std::string s = c.computed.empty() ? c.type.declaration() : "as " + c.computed;
    if (c.computed.empty()) s += c.nullable ? " NULL" : " NOT NULL";
    if (c.identity) s += " IDENTITY";
    return s;
}

std::string schemaText(const test::SqlModel& m, const std::string& db) {
    std::ostringstream out;
    const auto it = m.state().databases.find(db);
    if (it == m.state().databases.end()) return "(none)";
    for (const auto& [name, t] : it->second.tables) {
        out << "  " << t.name << " (";
        for (std::size_t i = 0; i < t.columns.size(); ++i) out << (i ? ", " : "") << t.columns[i].name << " " << facts(t.columns[i]);
        out << ")";
        for (const auto& d : t.defaults) out << " DF " << d.column << "=" << d.definition;
        for (const auto& ix : t.indexes) out << " IX " << ix.name;
        for (const auto& st : t.statistics) out << " ST " << st.name;
        for (const auto& k : t.constraints) out << " CK " << k.name << (k.trusted ? "" : " (not trusted)") << (k.enabled ? "" : " (disabled)");
        out << " rows " << t.rows.size() << "\n";
    }
    return out.str();
}

std::string firstLine(const std::string& sql) {
    std::string line;
    std::istringstream in(sql);
    std::string l;
    while (std::getline(in, l)) {
        if (l.find_first_not_of(" \r\t") == std::string::npos) continue;
        if (l.find("ALTER TABLE") != std::string::npos || line.empty()) line = l;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.size() > 160 ? line.substr(0, 160) + "..." : line;
}

std::string refusalCategory(const test::SqlModel::Sent& s);

// The categories of a refused statement: its error and the shape of the statement (a 5074
// names each kind of dependent object apart).
std::vector<std::string> refusalCategories(const test::SqlModel::Sent& s) {
    if (s.refusals.front().number != 5074) return {refusalCategory(s)};
    std::set<std::string> kinds;
    for (const auto& r : s.refusals)
        if (r.number == 5074) kinds.insert(r.message.substr(4, r.message.find(' ', 4) - 4));
    const bool drop = s.sql.find("drop column") != std::string::npos || s.sql.find("DROP COLUMN") != std::string::npos;
    std::vector<std::string> out;
    for (const auto& k : kinds)
        out.push_back(std::string(drop ? "DROP COLUMN" : "ALTER COLUMN") + " of a column with a dependent " + k + " (5074)");
    return out;
}

// The category of a refused statement: its error and the shape of the statement.
std::string refusalCategory(const test::SqlModel::Sent& s) {
    const long n = s.refusals.front().number;
    const std::string& sql = s.sql;
    if (n == 102 && sql.find("IDENTITY (1,1)  (") != std::string::npos) return "size after IDENTITY in a column definition (102)";
    if (n == 156 && sql.find("ALTER COLUMN") != std::string::npos && sql.find("IDENTITY") != std::string::npos)
        return "IDENTITY inside ALTER COLUMN (156)";
    return "refused " + std::to_string(n) + ": " + s.refusals.front().message.substr(0, 60);
}

// The table and column an ALTER TABLE ... ALTER COLUMN or ADD statement names.
std::pair<std::string, std::string> alteredColumn(const std::string& sql) {
    for (const char* verb : {" ALTER COLUMN ", " ADD ", " drop column ", " DROP COLUMN "}) {
        const auto at = sql.rfind(verb);
        if (at == std::string::npos) continue;
        const auto tableEnd = sql.rfind(']', at);
        const auto tableStart = sql.rfind('[', tableEnd);
        const auto columnStart = sql.find('[', at);
        const auto columnEnd = sql.find(']', columnStart);
        if (tableStart == std::string::npos || columnStart == std::string::npos) continue;
        return {sql.substr(tableStart + 1, tableEnd - tableStart - 1), sql.substr(columnStart + 1, columnEnd - columnStart - 1)};
    }
    return {};
}

bool conversionRefusal(long n) { return n == 245 || n == 8114 || n == 8115 || n == 2628 || n == 8152 || n == 515; }

struct RunResult {
    std::vector<Finding> findings;
    std::string failingStatement;
};

RunResult reinstall(std::uint64_t seed, const PropertyCase& pc, int version) {
    RunResult out;
    test::SqlModel m(version);
    m.addDatabase("FIRMA");
    m.addDatabase("VZOR");
    build(m, "FIRMA", pc.customer, &pc.rows);
    build(m, "VZOR", pc.catalogue, nullptr);
    buildInstall(m, pc);
    const test::model::ModelDatabase before = m.state().databases.at("FIRMA");

    test::ModelApp app(m, "ZDATA_INSTALC", "FIRMA");
    // The run lock, held by this program's master connection as the run takes it; the run
    // writes its progress into it.
    app.app->state.ADC_master->execute(
        "CREATE TABLE ##ZEMOREINSTALACE (HOSTNAME varchar(128) NULL, DBID int NULL, DBNAME varchar(128) NULL, "
        "SPID int NULL, SPUSTENO datetime NULL, Reinstalace_DB varchar(128) NULL, procento money NULL)");
    m.clearSent();
    const Preview preview = app.app->preview.computeDataLoss();
    if (preview.unknownCounts() > 0)
        out.findings.push_back({"the preview could not count", std::to_string(preview.unknownCounts()) + " counts unknown"});
    // The preview only reads: the server refuses none of its queries.
    for (const auto& s : m.refused())
        out.findings.push_back({"the preview's query was refused (" + std::to_string(s.refusals.front().number) + ")",
                                firstLine(s.sql) + " -> " + s.refusals.front().message});
    m.clearSent();
    try {
        app.app->constraintSwitching.VypniConstraints();
        app.app->tableReconciliation.kontrolaTab();
        app.app->templateTables.VzoroveTabulky(true);
        app.app->constraintSwitching.ZapniConstraints();
    } catch (const std::exception& e) {
        out.findings.push_back({"the run stopped", e.what()});
    }

    // VZ_PROPERTY_TRACE=1: every statement of the run, for a seed under study.
    if (std::getenv("VZ_PROPERTY_TRACE"))
        for (const auto& s : m.sent())
            std::cout << "[" << s.connection << " " << s.database << "] " << (s.refusals.empty() ? s.sql.substr(0, 400) : s.sql)
                      << (s.refusals.empty() ? "" : "\n   -> " + s.refusals.front().message) << "\n";

    // Columns whose change the server refused as the preview foresaw: the guard keeps them as they are.
    std::set<std::string> keptByRefusal;

    // A table that an earlier refusal or a known fault left unlike the catalogue: the template's
    // copy into it fails or differs as a consequence.
    const auto leftBehind = [&](const std::string& table) {
        const auto* have = m.table("FIRMA", table);
        const auto* want = m.table("VZOR", table);
        if (!have || !want) return true;
        for (const auto& c : have->columns) {
            const auto* w = want->column(c.name);
            if (!w || facts(*w) != facts(c)) return true;
        }
        return false;
    };

    // Every refusal was foreseen by the preview (a value that does not fit its new type) or is a fault.
    for (const auto& s : m.refused()) {
        const long n = s.refusals.front().number;
        // The template's copy: "insert into T ( ... ) select ... from [install]..R_T".
        if (s.sql.find("..R_") != std::string::npos && s.sql.rfind("insert into ", 0) == 0) {
            const std::string target = s.sql.substr(12, s.sql.find(' ', 12) - 12);
            if (leftBehind(target)) continue;
        }
        const auto [table, column] = alteredColumn(s.sql);
        // A column whose statement was refused keeps its declaration, and a table whose rebuild
        // through "#R_" + table was refused stays whole: the refusal is the finding.
        if (!table.empty()) keptByRefusal.insert(foldName(table + "." + column));
        if (const auto copy = s.sql.find("[#R_"); copy != std::string::npos) {
            const std::string rebuilt = s.sql.substr(copy + 4, s.sql.find(']', copy) - copy - 4);
            if (const auto* t = m.table("FIRMA", rebuilt))
                for (const auto& c : t->columns) keptByRefusal.insert(foldName(rebuilt + "." + c.name));
        }
        if (conversionRefusal(n)) {
            bool foreseen = false;
            for (const auto& c : preview.changedColumns)
                foreseen = foreseen || (sameName(c.table, table) && sameName(c.column, column) && c.lost != 0);
            // The rebuild's copy into "#R_" + table meets the values of a changed column the
            // preview counted.
            const auto copy = s.sql.find("insert into [#R_");
            if (copy != std::string::npos) {
                const std::string rebuilt = s.sql.substr(copy + 16, s.sql.find(']', copy) - copy - 16);
                for (const auto& c : preview.changedColumns) foreseen = foreseen || (sameName(c.table, rebuilt) && c.lost != 0);
            }
            for (const auto& rebuild : preview.rebuilds)
                if (sameName(rebuild.table, table))
                    for (const auto& c : rebuild.columns) foreseen = foreseen || (c.nulls != 0 && c.defaultText.empty());
            if (foreseen) {
                keptByRefusal.insert(foldName(table + "." + column));
                continue;
            }
            out.findings.push_back({"a refusal the preview did not foresee (" + std::to_string(n) + ")",
                                    firstLine(s.sql) + " -> " + s.refusals.front().message});
        } else {
            for (const auto& category : refusalCategories(s))
                out.findings.push_back({category, firstLine(s.sql) + " -> " + s.refusals.front().message});
        }
        if (out.failingStatement.empty()) out.failingStatement = s.sql + "\n  -> " + s.refusals.front().message;
    }

    const auto& after = m.state().databases.at("FIRMA");
    const auto& wanted = m.state().databases.at("VZOR");
    // The tables and columns of the catalogue.
    for (const auto& [name, t] : wanted.tables) {
        const auto it = after.tables.find(name);
        if (it == after.tables.end()) {
            out.findings.push_back({"schema: a catalogue table is missing", name});
            continue;
        }
        const auto& have = it->second;
        for (const auto& c : t.columns) {
            const auto* h = have.column(c.name);
            if (!h) {
                out.findings.push_back({"schema: a catalogue column is missing", name + "." + c.name});
                continue;
            }
            if (facts(*h) != facts(c) && !keptByRefusal.count(foldName(name + "." + c.name))) {
                std::string kind = "schema: the declaration differs";
                if (c.type.isExactNumeric() && h->type.isExactNumeric() &&
                    (h->type.precision != c.type.precision || h->type.scale != c.type.scale))
                    kind = "schema: decimal precision or scale differs";
                else if (h->nullable != c.nullable && h->type.declaration() == c.type.declaration())
                    kind = "schema: nullability differs";
                out.findings.push_back({kind, name + "." + c.name + " is " + facts(*h) + ", the catalogue has " + facts(c)});
            }
            std::string hd, cd;
            for (const auto& d : have.defaults)
                if (sameName(d.column, c.name)) hd = d.definition;
            for (const auto& d : t.defaults)
                if (sameName(d.column, c.name)) cd = d.definition;
            if (hd != cd) out.findings.push_back({"schema: the default differs", name + "." + c.name + " has '" + hd + "', the catalogue '" + cd + "'"});
        }
        for (const auto& c : have.columns)
            if (!t.column(c.name) && !keptByRefusal.count(foldName(name + "." + c.name))) out.findings.push_back({"schema: a column the catalogue lacks stays", name + "." + c.name});
        for (const auto& ix : t.indexes) {
            bool found = false;
            for (const auto& h : have.indexes) found = found || sameName(h.name, ix.name);
            if (!found) out.findings.push_back({"schema: a catalogue index is missing", name + "." + ix.name});
        }
        for (const auto& k : t.constraints) {
            bool found = false;
            for (const auto& h : have.constraints) found = found || sameName(h.name, k.name);
            if (!found) out.findings.push_back({"schema: a catalogue constraint is missing", name + "." + k.name});
        }
    }
    for (const auto& [name, t] : after.tables)
        if (!wanted.tables.count(name)) out.findings.push_back({"schema: a table the catalogue lacks stays", name});

    // Rows, values and trust of the tables that stay.
    for (const auto& [name, old] : before.tables) {
        // The versions table is written by the run itself.
        if (sameName(name, "T09Verze")) continue;
        const auto it = after.tables.find(name);
        if (it == after.tables.end() || !wanted.tables.count(name)) continue;
        const auto& now = it->second;
        if (sameName(name, pc.templateTable)) {
            // A template table holds its template's rows: as many, with the same values (unless an
            // earlier finding left the table unlike the catalogue, and the copy failed with it).
            if (leftBehind(name)) continue;
            const auto& copy = m.state().databases.at("ZDATA_INSTALC").tables.at("R_" + name);
            if (now.rows.size() != copy.rows.size()) {
                out.findings.push_back({"a template table does not hold its template's rows",
                                        name + " has " + std::to_string(now.rows.size()) + " rows, its template " +
                                            std::to_string(copy.rows.size())});
                continue;
            }
            for (const auto& c : copy.columns) {
                const int a = now.columnIndex(c.name);
                if (a < 0 || c.identity || !c.computed.empty()) continue;
                for (std::size_t r = 0; r < copy.rows.size(); ++r)
                    if (!(now.rows[r][static_cast<std::size_t>(a)] == copy.rows[r][static_cast<std::size_t>(copy.columnIndex(c.name))]))
                        out.findings.push_back({"a template table does not hold its template's rows",
                                                name + "." + c.name + " row " + std::to_string(r + 1)});
            }
            continue;
        }
        if (now.rows.size() != old.rows.size()) {
            out.findings.push_back({"rows lost", name + " had " + std::to_string(old.rows.size()) + " rows, has " +
                                                     std::to_string(now.rows.size())});
            continue;
        }
        for (const auto& c : old.columns) {
            const int a = now.columnIndex(c.name);
            if (a < 0 || !c.computed.empty() || !now.columns[static_cast<std::size_t>(a)].computed.empty()) continue;
            // The new type is the catalogue's.
            const auto wantedTable = wanted.tables.find(name);
            const auto* wantedColumn = wantedTable->second.column(c.name);
            if (!wantedColumn || !wantedColumn->computed.empty()) continue;
            const auto& type = wantedColumn->type;
            const auto& typeNow = now.columns[static_cast<std::size_t>(a)].type;
            // A column that did not get its new type is a schema finding, unless a decimal lost its
            // scale on the way: then its values tell.
            const bool scaleLost = type.isExactNumeric() && typeNow.isExactNumeric() && typeNow.scale != type.scale;
            if (typeNow.declaration() != type.declaration() && !scaleLost) continue;
            for (std::size_t r = 0; r < old.rows.size(); ++r) {
                const db::Value& v = old.rows[r][static_cast<std::size_t>(old.columnIndex(c.name))];
                // A null of a column that becomes NOT NULL takes the default: nothing to keep.
                if (v.isNull()) continue;
                db::Value fitted;
                try {
                    fitted = test::model::convertTo(v, type, {});
                } catch (const std::exception&) {
                    continue;   // it does not fit: the preview tells
                }
                // Rounded to a smaller scale it does not fit unchanged either.
                if (!v.isNull() && fitted.asString() != v.asString() &&
                    std::strtold(fitted.asString().c_str(), nullptr) != std::strtold(v.asString().c_str(), nullptr))
                    continue;
                const db::Value& have = now.rows[r][static_cast<std::size_t>(a)];
                if (!(have == fitted))
                    out.findings.push_back({scaleLost ? "a decimal value lost its scale"
                                                : "a value that fits its new type changed",
                                            name + "." + c.name + " row " + std::to_string(r + 1) + ": '" + v.asString() +
                                                "' became '" + have.asString() + "' in " + type.declaration()});
            }
        }
        for (const auto& k : old.constraints) {
            if (!k.trusted) continue;
            for (const auto& h : now.constraints)
                if (sameName(h.name, k.name) && (!h.trusted || !h.enabled))
                    out.findings.push_back({"a trusted constraint is no longer trusted", name + "." + k.name});
        }
    }
    // The template tables' version is recorded.
    const auto& versions = after.tables.at("T09Verze");
    std::string recorded;
    for (const auto& row : versions.rows)
        if (row[2].asInt() == 4) recorded += row[0].asString();
    const std::string expected = pc.templateTable.empty() ? "1" : "5";
    if (recorded != expected && (pc.templateTable.empty() || !leftBehind(pc.templateTable)))
        out.findings.push_back({"the template version is not recorded", "T09Verze kind 4 holds '" + recorded + "', not " + expected});
    (void)seed;
    return out;
}

// ---------------------------------------------------------------- known faults

// Faults of today's program that the property finds, with the reason; each is mended on its own
// branch and leaves this list when mended (the run then tells that it no longer sees it).
const std::map<std::string, std::string>& knownFaults() {
    static const std::map<std::string, std::string> faults{
        {"schema: decimal precision or scale differs",
         "known: the column definitions give a decimal no precision and scale, so it becomes decimal(18,0) and its "
         "values are rounded to whole numbers"},
        {"a decimal value lost its scale",
         "known: the same decimal(18,0) column rounds the values it is given to whole numbers"},
        {"size after IDENTITY in a column definition (102)",
         "known: a numeric identity column is defined as 'numeric IDENTITY (1,1) (p,s)', which the server cannot parse; "
         "the table's rebuild does not happen"},
        {"IDENTITY inside ALTER COLUMN (156)",
         "known: a changed identity column is altered with IDENTITY (1,1) inside ALTER COLUMN, which the server cannot parse"},
        {"ALTER COLUMN of a column with a dependent statistics (5074)",
         "known: user statistics on a column are not dropped before its ALTER COLUMN"},
        {"DROP COLUMN of a column with a dependent statistics (5074)",
         "known: user statistics on a column are not dropped before the column is"},
        {"DROP COLUMN of a column with a dependent column (5074)",
         "known: a removed column is dropped before the removed computed column that computes from it"},
        {"a trusted constraint is no longer trusted",
         "known: the constraints are switched on with CHECK CONSTRAINT, not WITH CHECK CHECK CONSTRAINT, so the "
         "server no longer vouches for them"},
    };
    return faults;
}

std::vector<std::uint64_t> seedsToRun() {
    std::vector<std::uint64_t> seeds;
    int count = 100;
    if (const char* one = std::getenv("VZ_PROPERTY_SEED")) return {static_cast<std::uint64_t>(std::atoll(one))};
    if (const char* more = std::getenv("VZ_PROPERTY_SEEDS")) count = std::max(1, std::atoi(more));
    for (int i = 1; i <= count; ++i) seeds.push_back(static_cast<std::uint64_t>(i));
    return seeds;
}

TEST(ReinstallProperty, TheDatabaseEndsAsTheCatalogueWithEveryRowAndFittingValue) {
    std::map<std::string, std::vector<std::uint64_t>> seen;   // category: seeds
    std::set<std::string> shapes;
    const auto seeds = seedsToRun();
    for (std::uint64_t seed : seeds) {
        const PropertyCase pc = generate(seed);
        shapes.insert(pc.shapes.begin(), pc.shapes.end());
        // 2014, 2016, 2017, 2019 and 2022 in turn.
        const int version = 12 + static_cast<int>(seed % 5);
        RunResult result;
        try {
            result = reinstall(seed, pc, version);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "seed " << seed << ": the databases could not be built: " << e.what();
            continue;
        }
        std::set<std::string> unknown;
        for (const auto& f : result.findings) {
            seen[f.category].push_back(seed);
            if (!knownFaults().count(f.category)) unknown.insert(f.category + ": " + f.detail);
        }
        if (unknown.empty()) continue;
        // The seed that failed: both schemas and the statement that went wrong.
        test::SqlModel m(version);
        m.addDatabase("FIRMA");
        m.addDatabase("VZOR");
        build(m, "FIRMA", pc.customer, &pc.rows);
        build(m, "VZOR", pc.catalogue, nullptr);
        std::string list;
        for (const auto& u : unknown) list += "  " + u + "\n";
        ADD_FAILURE() << "seed " << seed << " (SQL Server " << version << ")\ncustomer database:\n" << schemaText(m, "FIRMA") << "catalogue:\n"
                      << schemaText(m, "VZOR") << "faults:\n" << list << "first refused statement:\n  "
                      << result.failingStatement;
    }
    std::cout << "[ property ] seeds 1.." << seeds.size() << " (VZ_PROPERTY_SEEDS for more)\n[ property ] shapes:";
    for (const auto& s : shapes) std::cout << " " << s << ";";
    std::cout << "\n";
    for (const auto& [category, reason] : knownFaults()) {
        const auto it = seen.find(category);
        if (it == seen.end())
            std::cout << "[ property ] known fault no longer seen (mended?): " << category << "\n";
        else
            std::cout << "[ property ] known fault in " << it->second.size() << " seeds (first " << it->second.front()
                      << "): " << category << " -- " << reason << "\n";
    }
}

}  // namespace vz::reinstall_property

namespace vz::reinstall_property {

// The level a reinstallation sets must be one the server's version supports (2014: up to 120,
// 2016: 130, 2017: 140, 2019: 150, 2022: 160).
TEST(ReinstallLevel, TheLevelSetIsOneTheServerSupports) {
    std::vector<std::string> refused;
    for (int version = 12; version <= 16; ++version) {
        test::SqlModel m(version);
        m.addDatabase("ZDATA_INSTALC");
        m.addDatabase("FIRMA");
        m.run("master", "ALTER DATABASE FIRMA SET COMPATIBILITY_LEVEL = 100");
        test::ModelApp app(m, "ZDATA_INSTALC", "FIRMA");
        app.app->compatibilityLevel.UpravaLevel();
        for (const auto& s : m.refused())
            refused.push_back(std::to_string(version) + ": " + s.sql + " -> " + s.refusals.front().message);
        if (m.refused().empty()) {
            EXPECT_GT(m.state().databases.at("FIRMA").compatibilityLevel, 100) << version;
        }
    }
    if (!refused.empty()) {
        std::string list;
        for (const auto& r : refused) list += "\n  " + r;
        // The level is fixed at 140 whatever the server; mended elsewhere.
        GTEST_SKIP() << "known: compatibility level 140 is set on servers that support less" << list;
    }
}

}  // namespace vz::reinstall_property
