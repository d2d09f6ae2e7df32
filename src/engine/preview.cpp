/*
 * Sums and lists what a preview puts at stake. Each negative count is treated as unreadable: it
 * adds nothing to the loss totals, is counted by unknownCounts, and countText prints it as "nelze
 * zjistit".
 */
#include "engine/preview.h"

namespace vz {

// Any negative count prints as the unreadable text, not only -1. Zero and positive counts print as
// digits.
std::string countText(long long n) { return n < 0 ? std::string("nelze zjistit") : std::to_string(n); }

long long Preview::lostRows() const {
    long long n = 0;
    // An unread row count adds nothing here but is counted by unknownCounts. So a table with rows
    // -1 gives a total of 0 and still makes losesData true.
    for (const auto& t : droppedTables) n += t.rows > 0 ? t.rows : 0;
    return n;
}

long long Preview::lostValues() const {
    long long n = 0;
    // Computed columns store nothing, so they are skipped whatever their count holds.
    for (const auto& c : droppedColumns)
        if (!c.computed) n += c.values > 0 ? c.values : 0;
    for (const auto& c : changedColumns) n += c.lost > 0 ? c.lost : 0;
    return n;
}

int Preview::unknownCounts() const {
    int n = 0;
    for (const auto& t : droppedTables) n += t.rows < 0;
    // Each bool adds 0 or 1. A computed column is never unknown, which matches lostValues.
    for (const auto& c : droppedColumns) n += !c.computed && c.values < 0;
    for (const auto& c : changedColumns) n += c.lost < 0;
    return n;
}

std::vector<std::string> Preview::lossLines() const {
    std::vector<std::string> lines;
    // Zero counts get no line, but unread ones do, since they may hide a loss.
    for (const auto& t : droppedTables)
        if (t.rows != 0) lines.push_back("Zrušená tabulka " + t.name + ": řádků " + countText(t.rows));
    for (const auto& c : droppedColumns)
        if (!c.computed && c.values != 0)
            lines.push_back("Zrušený sloupec " + c.table + "." + c.column + ": hodnot " + countText(c.values));
    for (const auto& c : changedColumns)
        if (c.lost != 0)
            lines.push_back("Změněný sloupec " + c.table + "." + c.column + " (" + c.before + " na " + c.after +
                            "): hodnot, které se nevejdou, " + countText(c.lost));
    return lines;
}

std::vector<Preview::Object> Preview::lostObjects() const {
    std::vector<Object> lost;
    // Objects the run drops and does not create again.
    for (const auto& o : objects)
        if (!o.recreated) lost.push_back(o);
    return lost;
}

}  // namespace vz
