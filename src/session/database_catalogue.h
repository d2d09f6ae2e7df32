#pragma once
#include <string>

#include "session/dbzemo.h"

namespace vz {

struct Context;
class Credentials;
class RunLock;
class ServerChecks;
class CompatibilityLevel;

// The application's databases on the logged-in server (`FSeznamDBZemo`, shown in `dxListBox`)
// with their per-database options, and the side panel that shows the current one.
class DatabaseCatalogue {
public:
    DatabaseCatalogue(Context& ctx, Credentials& credentials, RunLock& runLock, ServerChecks& checks,
                      CompatibilityLevel& level)
        : ctx_(ctx), credentials_(credentials), runLock_(runLock), checks_(checks), level_(level) {}
    DatabaseCatalogue(const DatabaseCatalogue&) = delete;
    DatabaseCatalogue& operator=(const DatabaseCatalogue&) = delete;

    // `B_Instal` ("Reinstalace"): logs in, takes the run lock, lists the databases and shows
    // `Tab_Vyber`.
    void B_InstalClick();

    // The first record named exactly `Nazev` (case-sensitive); an empty record when none is.
    DBZemo NajdiDB(const std::string& Nazev);
    // Index of that record, or -1.
    int NajdiDBIndex(const std::string& Nazev);
    // The record of the current item of `dxListBox`.
    DBZemo AktualniDB();
    // Replaces the record of the same name by `dbi`; nothing when there is none.
    void ZapisDBAkt(const DBZemo& dbi);

    // Click on `dxListBox` or `dx_seznam`: the side panel shows the current item of
    // `dxListBox`, whichever list was clicked.
    void dxListBoxClick();
    // Side panel edits of the current record's service options; nothing while it is filled.
    void Ch_InstalSluzbaPropertiesEditValueChanged();
    void E_CestaSluzbaPropertiesEditValueChanged();

private:
    DBZemo listedRecord(const std::string& name);
    std::string defaultServiceFolder(const std::string& name) const;
    void showService(const DBZemo& rec);

    Context& ctx_;
    Credentials& credentials_;
    RunLock& runLock_;
    ServerChecks& checks_;
    CompatibilityLevel& level_;
};

// The service's location as the activity table reports it, "host\program path", split into
// the host and the program's folder (with its trailing backslash).
struct ServiceLocation {
    std::string host;
    std::string folder;
};
ServiceLocation splitServiceLocation(const std::string& reported);

}  // namespace vz
