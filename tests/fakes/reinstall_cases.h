#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/sql_model.h"
#include "support/name_compare.h"

// Random pairs of (a customer database with rows, an install catalogue) for the property test
// of the reinstallation, and the databases built from them on the SQL Server model.
namespace vz::test::reinstall_cases {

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

// The pair of a seed: the same on every platform.
PropertyCase generate(std::uint64_t seed);

// The tables of the list in the database (with their rows when given), and the tables every
// database of the application has: C09180 and T09Verze (with the template tables' version 1
// when rows are given).
void build(SqlModel& m, const std::string& db, const std::vector<TableSpec>& tables,
           const std::map<std::string, std::vector<std::vector<std::string>>>* rows);

// The install database ZDATA_INSTALC with its catalogue read from the reference database VZOR
// (which must hold the catalogue's tables), the template table's "R_" copy and REI_UPDATETABLE.
void buildInstall(SqlModel& m, const PropertyCase& pc);

}  // namespace vz::test::reinstall_cases
