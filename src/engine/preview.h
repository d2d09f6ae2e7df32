#pragma once
#include <string>
#include <vector>

#include "engine/column_dependencies.h"
#include "engine/script_runner.h"

namespace vz {

// What a reinstallation of one database would change, found without changing it. Every count
// is -1 when it could not be read: such a count may hide a loss.
struct Preview {
    struct Table {
        std::string name;
        long long rows = -1;
    };
    struct DroppedColumn {
        std::string table;
        std::string column;
        bool computed = false;   // its values are computed, none is stored
        long long values = -1;   // non-null values
    };
    struct ChangedColumn {
        std::string table;
        std::string column;
        std::string before;
        std::string after;
        bool becomesComputed = false;   // dropped and added as a computed column: its values go
        long long lost = -1;            // values that do not fit the new declaration (or go)
    };
    struct NullColumn {
        std::string column;
        std::string defaultText;   // empty: no default, the rebuild fails and the table stays
        long long nulls = -1;
        bool notNull = true;       // false: the column comes to allow nulls, nothing is replaced
    };
    struct Rebuild {
        std::string table;
        std::string reason;
        std::vector<NullColumn> columns;   // NOT NULL in the catalogue: its nulls take the default
    };
    struct AddedColumn {
        std::string table;
        std::string column;
        std::string declaration;
    };
    struct Refill {
        std::string table;
        std::string condition;
        bool deletes = false;
        bool copies = false;
        long long rows = -1;   // rows it holds now (under the condition when they are deleted)
    };
    struct Object {
        std::string name;
        std::string type;   // "P", "V", "TR", "FN", "IF"
        bool recreated = false;
    };

    std::string server;
    std::string database;
    std::string created;         // when the preview was made, "d.m.yyyy hh:nn" (the page shows it)
    std::string createdAt;       // the same moment in ISO 8601 with the UTC offset (the JSON's)
    std::string versionNow;
    std::string versionNew;
    bool newerInstalled = false; // the database is newer than the install database: left alone
    std::string emptyCatalogue;  // a catalogue table without rows: the run stops before any change
    int levelNow = -1;
    int levelAfter = -1;
    bool backup = false;
    std::string backupFile;

    std::vector<Table> droppedTables;
    std::vector<DroppedColumn> droppedColumns;
    std::vector<ChangedColumn> changedColumns;
    std::vector<Rebuild> rebuilds;
    std::vector<std::string> addedTables;
    std::vector<AddedColumn> addedColumns;
    std::vector<Refill> refills;
    std::vector<Object> objects;   // every object the run drops
    std::vector<ScriptRunner::Plan> scripts;
    // Column changes the run refuses: a dependency of the column could not be created again.
    std::vector<RefusedColumnChange> refusedChanges;

    // Rows and values that would be lost: rows of dropped tables, stored values of dropped
    // columns, values that do not fit a changed declaration.
    long long lostRows() const;
    long long lostValues() const;
    // Counts that could not be read (each may hide a loss).
    int unknownCounts() const;
    bool losesData() const { return lostRows() > 0 || lostValues() > 0 || unknownCounts() > 0; }
    // One line per table, column or count at stake, as the log and the operator read them.
    std::vector<std::string> lossLines() const;
    std::vector<Object> lostObjects() const;
};

// A count as the preview shows it: "nelze zjistit" where the server could not tell (negative).
std::string countText(long long n);

}  // namespace vz
