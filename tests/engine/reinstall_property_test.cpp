#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "constraints/constraint_switching.h"
#include "fakes/model_app.h"
#include "fakes/reinstall_cases.h"
#include "fakes/sql_model_types.h"
#include "support/name_compare.h"

// Random pairs of (a customer database with rows, an install catalogue) reinstalled against the
// SQL Server model: the tables end as the catalogue has them, no row is lost, every value that
// fits its new type stays, every statement the server refuses was foreseen by the data-loss
// preview, and a trusted constraint stays trusted.

namespace vz::reinstall_property {

using namespace test::reinstall_cases;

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
                // A column whose change was refused (and foreseen) keeps its scale and its value.
                const bool sameNumber = scaleLost && std::strtold(have.asString().c_str(), nullptr) ==
                                                         std::strtold(v.asString().c_str(), nullptr);
                if (!(have == fitted) && !sameNumber)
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
    // Empty: every fault the property found has been mended. A new one is listed here with its
    // reason until its mend lands.
    static const std::map<std::string, std::string> faults{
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
    std::string list;
    for (const auto& r : refused) list += "\n  " + r;
    EXPECT_TRUE(refused.empty()) << "refused:" << list;
}

}  // namespace vz::reinstall_property
