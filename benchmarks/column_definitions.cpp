// Column definitions over a large catalogue: every table's CREATE TABLE and every column's
// single definition, against one plain pass over the catalogue rows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/column_definitions.h"
#include "fakes/test_app.h"

using namespace vz;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kTables = 3000;
constexpr int kColumns = 100000;

db::ResultSet generatedCatalogue() {
    std::vector<db::Column> columns;
    for (const char* name : {"TABLENAME", "TABLE_ID", "COL_NAME", "COL_ID", "COL_TYPENAME", "COL_LEN", "COL_PREC",
                             "COL_SCALE", "COL_NULL", "COL_IDENTITY", "DEFAULTTEXT", "colstat", "iscomputed", "VYPOCET"})
        columns.push_back({name, db::ColumnType::Other, false});
    const char* types[] = {"int", "varchar", "nvarchar", "numeric", "datetime2", "varbinary", "decimal", "bit"};
    std::vector<db::ResultSet::Row> rows;
    rows.reserve(kColumns);
    for (int i = 0; i < kColumns; ++i) {
        const int table = i % kTables;   // spread evenly, about 33 columns a table
        const int colId = i / kTables + 1;
        const std::string type = types[(i / 7) % 8];
        const bool computed = i % 97 == 0 && colId > 1;
        rows.push_back({"T" + std::to_string(table), table + 1, "Sloupec" + std::to_string(colId), colId, type,
                        type == "nvarchar" ? 40 : 4, type == "varbinary" ? -1 : 18, type == "datetime2" ? 3 : 2,
                        i % 3 != 0, colId == 1, i % 3 == 0 ? db::Value("((0))") : db::Value(), 0, computed ? 1 : 0,
                        computed ? db::Value("([Sloupec1]*(2))") : db::Value()});
    }
    return db::ResultSet(columns, rows);
}

double elapsed(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

// The shortest of a few runs: the figure least disturbed by other work on the machine.
template <typename Work>
double shortest(Work work) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = Steady::now();
        work();
        best = std::min(best, elapsed(Steady::now() - start));
    }
    return best;
}

}  // namespace

int main() {
    test::TestApp t;
    const db::ResultSet catalogue = generatedCatalogue();
    t.server.onQuery("select * from REI_SLOUPCE", catalogue);
    std::vector<std::pair<std::string, std::string>> names;
    names.reserve(kColumns);
    for (const auto& row : catalogue.allRows()) names.emplace_back(row[0].asString(), row[2].asString());

    // One plain pass: every field of every row read as text.
    std::size_t plainBytes = 0;
    const double plain = shortest([&] {
        plainBytes = 0;
        for (const auto& row : catalogue.allRows())
            for (const auto& value : row) plainBytes += value.asString().size();
    });

    // The catalogue is read once a program run: the server's answer (here the in-memory
    // stand-in) and its index by table and by table + column.
    ColumnDefinitions& definitions = t.app->columnDefinitions;
    const auto loadStart = Steady::now();
    definitions.ADS_CreateTable();
    const double load = elapsed(Steady::now() - loadStart);
    const double index = shortest([&] { const ColumnCatalogue indexed(catalogue); });

    std::size_t bytes = 0;
    const double build = shortest([&] {
        bytes = 0;
        definitions.FDoplCon = false;
        for (int table = 0; table < kTables; ++table)
            bytes += definitions.CreateTabulky("T" + std::to_string(table), table % 2 == 0).size();
        definitions.FDoplCon = true;
        for (const auto& [table, column] : names) bytes += definitions.FIELDCALC(table, column).size();
    });

    std::printf("catalogue: %d tables, %d columns\n", kTables, kColumns);
    std::printf("plain pass over the catalogue rows (every field as text, %zu bytes): %.1f ms\n", plainBytes,
                plain * 1e3);
    std::printf("catalogue read once: %.1f ms, of which indexing by table and by table + column: %.1f ms\n",
                load * 1e3, index * 1e3);
    std::printf("%d CREATE TABLE statements and %d single definitions: %.1f ms (%zu bytes)\n", kTables, kColumns,
                build * 1e3, bytes);
    std::printf("time per column: %.3f us\n", build / kColumns * 1e6);
    std::printf("ratio to the plain pass: %.2f (goal: at most 5); with the indexing: %.2f\n", build / plain,
                (build + index) / plain);
    return 0;
}
