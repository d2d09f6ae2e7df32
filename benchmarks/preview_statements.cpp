// The preview of a reinstallation over a large database with a few changed columns: the
// statements it sends and its time, against one pass over the catalogue rows.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/reinstall_preview.h"
#include "engine/value_fit.h"
#include "fakes/test_app.h"

using namespace vz;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kColumns = 100000;
// 50 changes land in 25 tables, two columns each.
constexpr int kChanged = 50;

// Every column is a nullable varchar(40) with no default, identity or computed part. Columns are
// spread round robin: with 3000 tables, i = 3005 gives table T5 and Sloupec2.
db::ResultSet generatedCatalogue(int tables) {
    std::vector<db::Column> columns;
    for (const char* name : {"TABLENAME", "TABLE_ID", "COL_NAME", "COL_ID", "COL_TYPENAME", "COL_LEN", "COL_PREC",
                             "COL_SCALE", "COL_NULL", "COL_IDENTITY", "DEFAULTTEXT", "colstat", "iscomputed", "VYPOCET"})
        columns.push_back({name, db::ColumnType::Other, false});
    std::vector<db::ResultSet::Row> rows;
    rows.reserve(kColumns);
    for (int i = 0; i < kColumns; ++i) {
        const int table = i % tables;
        const int colId = i / tables + 1;
        rows.push_back({"T" + std::to_string(table), table + 1, "Sloupec" + std::to_string(colId), colId, "varchar", 40,
                        40, 0, true, false, db::Value(), 0, 0, db::Value()});
    }
    return db::ResultSet(columns, rows);
}

struct Figures {
    std::size_t statements;
    double seconds;
};

// A fresh application and in-memory server per call, so the two sizes share no cached catalogue.
Figures previewOf(int tables) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    auto& s = t.app->state;
    s.target.name = "FIRMA";
    s.FNAZEVINSTAL = "ZDATA_INSTALC";
    t.server.onQuery("select * from REI_SLOUPCE", generatedCatalogue(tables));
    std::vector<db::ResultSet::Row> changed;
    // i / 2 picks T0 to T24 and i % 2 + 1 picks Sloupec1 or Sloupec2; each widens varchar from 40
    // to 80.
    for (int i = 0; i < kChanged; ++i)
        changed.push_back({"T" + std::to_string(i / 2), "Sloupec" + std::to_string(i % 2 + 1), "varchar", "varchar", 40,
                           40, 0, "varchar", 80, 80, 0});
    t.server.onQuery("select S.TableName,S.COL_NAME",
                     test::rows({"TableName", "COL_NAME", "COL_TYPENAME_OLD", "COL_TYPENAME", "COL_LEN_Old",
                                 "COL_PREC_Old", "COL_SCALE_Old", "COL_TYPENAME", "COL_LEN", "COL_PREC", "COL_SCALE"},
                                changed));
    // The catalogue is read once a program run, as the run itself reads it.
    t.app->columnDefinitions.ADS_CreateTable();
    // Cleared after the catalogue load, so the statement count returned below holds only what the
    // preview sends.
    t.server.clear();
    const auto start = Steady::now();
    const Preview preview = t.app->preview.compute();
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    // A wrong count is only reported; the figures are still returned.
    if (preview.changedColumns.size() != kChanged) std::printf("unexpected: %zu changed columns\n", preview.changedColumns.size());
    return {t.server.sql().size(), seconds};
}

}  // namespace

int main() {
    // The same 3000-table catalogue as the large preview; fields 4 to 7 are type, length,
    // precision and scale.
    const db::ResultSet catalogue = generatedCatalogue(3000);
    // One pass over the catalogue rows: each row's declaration as the preview writes it.
    const auto passStart = Steady::now();
    std::size_t bytes = 0;
    for (const auto& row : catalogue.allRows())
        bytes += declarationText(row[4].asString(), static_cast<int>(row[5].asInt()), static_cast<int>(row[6].asInt()),
                                 static_cast<int>(row[7].asInt()))
                     .size();
    // Timed once, not best of several, so it is a rough unit for the preview's time.
    const double pass = std::chrono::duration<double>(Steady::now() - passStart).count();

    const Figures large = previewOf(3000);
    // The same 50 changes in 300 tables of about 333 columns each, showing how the preview depends
    // on the number of tables.
    const Figures small = previewOf(300);
    std::printf("database: 3000 tables, %d columns, %d changed columns in %d tables\n", kColumns, kChanged, kChanged / 2);
    std::printf("one pass over the catalogue rows: %.1f ms (%zu bytes)\n", pass * 1e3, bytes);
    // The preview's time expressed in passes over the catalogue rows.
    std::printf("preview: %zu statements, %.1f ms (%.2f passes)\n", large.statements, large.seconds * 1e3,
                large.seconds / pass);
    std::printf("the same changes in a database of 300 tables: %zu statements, %.1f ms\n", small.statements,
                small.seconds * 1e3);
    return 0;
}
