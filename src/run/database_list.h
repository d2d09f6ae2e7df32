#pragma once
#include <string>

#include "run/dbzemo.h"

namespace vz {

struct Context;

// Lookups in the list of the application's databases (`FSeznamDBZemo`) and the write-back of
// one record, shared by the choice page, the backup and the run.
class DatabaseList {
public:
    explicit DatabaseList(Context& ctx) : ctx_(ctx) {}
    DatabaseList(const DatabaseList&) = delete;
    DatabaseList& operator=(const DatabaseList&) = delete;

    // The first record named exactly `Nazev` (case-sensitive); an empty record when none is.
    DBZemo NajdiDB(const std::string& Nazev);
    // Index of that record, or -1.
    int NajdiDBIndex(const std::string& Nazev);
    // The record of the current item of `dxListBox`.
    DBZemo AktualniDB();
    // Replaces the record of the same name by `dbi`; nothing when there is none.
    void ZapisDBAkt(const DBZemo& dbi);

private:
    Context& ctx_;
};

}  // namespace vz
