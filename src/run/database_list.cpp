/*
 * Finds database records by exact name in the run state's list, and writes an edited copy back by
 * name. The current database comes from the selection. Panel edits go through a read, a change and
 * a write-back.
 */
#include "run/database_list.h"

#include <algorithm>

#include "run/run_state.h"
#include "support/log.h"
#include "run/selection.h"

namespace vz {

DBZemo DatabaseList::NajdiDB(const std::string& Nazev) {
    Trace trace(log_, "TFrm_srvMain.NajdiDB", " Nazev: " + Nazev);
    const int index = NajdiDBIndex(Nazev);
    // A miss gives a default-constructed record, whose Nazev is empty.
    return index < 0 ? DBZemo{} : state_.FSeznamDBZemo[static_cast<std::size_t>(index)];
}

int DatabaseList::NajdiDBIndex(const std::string& Nazev) {
    Trace trace(log_, "TFrm_srvMain.NajdiDBIndex", " Nazev: " + Nazev);
    const auto& list = state_.FSeznamDBZemo;
    const auto it = std::find_if(list.begin(), list.end(), [&](const DBZemo& rec) { return rec.Nazev == Nazev; });
    // The distance from the start is the position of the first match, so a later record with the
    // same name is never found.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

DBZemo DatabaseList::AktualniDB() {
    Trace trace(log_, "TFrm_srvMain.AktualniDB");
    const std::string current = selection_.currentDatabase();
    return current.empty() ? DBZemo{} : NajdiDB(current);
}

void DatabaseList::ZapisDBAkt(const DBZemo& dbi) {
    Trace trace(log_, "TFrm_srvMain.ZapisDBAkt");
    const int index = NajdiDBIndex(dbi.Nazev);
    if (index >= 0) state_.FSeznamDBZemo[static_cast<std::size_t>(index)] = dbi;
}

void DatabaseList::editCurrent(const std::function<void(DBZemo&)>& change) {
    if (fillingPanel_) return;
    DBZemo rec = AktualniDB();
    change(rec);
    // The write-back looks the record up by the name it has after the change, so if `change`
    // alters Nazev, the record of the old name stays as it was.
    ZapisDBAkt(rec);
}

}  // namespace vz
