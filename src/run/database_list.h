#pragma once
#include <functional>
#include <string>

#include "run/dbzemo.h"
#include "support/scoped_flag.h"

namespace vz {

struct RunState;
class Log;
class Selection;

// Lookups in the list of the application's databases (`FSeznamDBZemo`) and the write-back of
// one record, shared by the choice page, the backup and the run.
class DatabaseList {
public:
    DatabaseList(RunState& state, Log& log, const Selection& selection)
        : state_(state), log_(log), selection_(selection) {}
    DatabaseList(const DatabaseList&) = delete;
    DatabaseList& operator=(const DatabaseList&) = delete;

    // The first record named exactly `Nazev` (case-sensitive); an empty record when none is.
    DBZemo NajdiDB(const std::string& Nazev);
    // Index of that record, or -1.
    int NajdiDBIndex(const std::string& Nazev);
    // The record of the list's current database; an empty record when there is none.
    DBZemo AktualniDB();
    // Replaces the record of the same name by `dbi`; nothing when there is none.
    void ZapisDBAkt(const DBZemo& dbi);

    // An edit of the side panel: `change` applied to the current database's record. Nothing while
    // the list loads a database's values into the panel: that change is not the operator's.
    void editCurrent(const std::function<void(DBZemo&)>& change);
    // For the scope: the panel is being filled with a database's values.
    ScopedFlag<bool> whileFillingPanel() { return ScopedFlag<bool>(fillingPanel_, true); }
    bool fillingPanel() const { return fillingPanel_; }

private:
    RunState& state_;
    Log& log_;
    const Selection& selection_;
    bool fillingPanel_ = false;
};

}  // namespace vz
