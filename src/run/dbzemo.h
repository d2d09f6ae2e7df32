#pragma once
#include <string>
#include <vector>

namespace vz {

// Per-database options of the reinstallation (a value type, copied in and out of the list).
struct DBZemo {
    std::string Nazev;            // database name as the server reports it
    bool Archivace = false;       // back up before the reinstallation
    bool InstalSluzba = false;    // install the application's service during the run
    std::string CestaSluzba;      // service program folder, with a trailing separator
    bool JeInstalSluzba = false;  // a running service of this database has reported in
    std::string NazevSluzby;      // "ZEMOSluzba_" + Nazev
    std::string HostnameSluzba;   // computer the service runs on

    bool operator==(const DBZemo&) const = default;
};

using DBZemoList = std::vector<DBZemo>;

}  // namespace vz
