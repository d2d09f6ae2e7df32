#include "fakes/reinstall_cases.h"

#include <algorithm>

#include "constraints/constraint_catalogue.h"
#include "engine/schema_differences.h"

namespace vz::test::reinstall_cases {

namespace {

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

}  // namespace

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

namespace {

std::string columnText(const TableSpec& t, const ColumnSpec& c) {
    std::string s = "[" + c.name + "] ";
    if (!c.computed.empty()) return s + "AS " + c.computed;
    s += c.declaration();
    if (c.identity) s += " IDENTITY (1,1)";
    s += c.nullable ? " NULL" : " NOT NULL";
    if (c.defaultValue) s += " CONSTRAINT [DF_" + t.name + "_" + c.name + "] DEFAULT (" + *c.defaultValue + ")";
    return s;
}

void insertRows(SqlModel& m, const std::string& db, const std::string& table, const TableSpec& t,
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

}  // namespace

void build(SqlModel& m, const std::string& db, const std::vector<TableSpec>& tables,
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
void buildInstall(SqlModel& m, const PropertyCase& pc) {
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

}  // namespace vz::test::reinstall_cases
