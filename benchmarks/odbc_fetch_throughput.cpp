// Fetch throughput of the ODBC connection: a 100,000-row, 10-column result from the loopback
// TDS responder, read through unixODBC + FreeTDS into a ResultSet. Prints rows per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "db/odbc_connection.h"
#include "fakes/tds_responder.h"

using namespace vz;
using test::TdsResponder;

int main() {
    // 100 distinct rows sent 1000 times make 100,000 rows a round without building them all here.
    constexpr int distinctRows = 100;
    constexpr int repeat = 1000;
    constexpr int rounds = 5;

    TdsResponder responder;
    TdsResponder::Rows rows;
    rows.columns = {{"ID", "int"},           {"CISLO", "bigint"},      {"NAZEV", "nvarchar(40)"},
                    {"KURZ", "float"},        {"CENA", "money"},         {"DATUM", "datetime"},
                    {"AKTIVNI", "bit"},       {"POZNAMKA", "nvarchar(100)"}, {"MNOZSTVI", "decimal(18,3)"},
                    {"KOD", "varchar(10)"}};
    // Values vary with i so rows differ; every third POZNAMKA is NULL, and the money and decimal
    // columns are given as decimal text.
    for (int i = 0; i < distinctRows; ++i)
        rows.rows.push_back({i, std::int64_t{1000000000} + i, "Položka číslo " + std::to_string(i), i * 0.5,
                             db::Value::DecimalText{std::to_string(i) + ".2500"}, db::DateTime{45000.0 + i},
                             i % 2 == 0, i % 3 == 0 ? db::Value() : db::Value("Příliš žluťoučký kůň"),
                             db::Value::DecimalText{std::to_string(i * 3) + ".125"}, "K" + std::to_string(i)});
    // The expected count checked below is distinctRows * repeat, so the responder sends the row
    // list this many times.
    rows.repeat = repeat;
    responder.on("SELECT * FROM BENCH", {rows});

    db::OdbcConnection connection;
    connection.setConnectionString(responder.connectionString("sa", "heslo"));
    // Connected once before the rounds, so login time is in none of the measured figures.
    connection.open();

    std::vector<double> rates;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        // Each timing covers sending the query and fetching every row into the ResultSet.
        const db::ResultSet result = connection.query("SELECT * FROM BENCH");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // A short or long result would make the rate meaningless, so the run stops with an error.
        if (result.recordCount() != distinctRows * repeat) {
            std::fprintf(stderr, "expected %d rows, got %d\n", distinctRows * repeat, result.recordCount());
            return 1;
        }
        rates.push_back(result.recordCount() / took.count());
        std::printf("round %d: %d rows x %zu columns in %.3f s = %.0f rows/s\n", round + 1, result.recordCount(),
                    result.columns().size(), took.count(), rates.back());
    }
    // Sorted ascending: with 5 rounds index 2 is the true median and the last element is the
    // highest rate.
    std::sort(rates.begin(), rates.end());
    std::printf("odbc fetch throughput: median %.0f rows/s, best %.0f rows/s\n", rates[rates.size() / 2], rates.back());
    return 0;
}
