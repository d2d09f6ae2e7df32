#include "db/odbc_drivers.h"

#include "db/odbc_handle.h"
#include "db/odbc_text.h"

namespace vz::db {

std::vector<std::string> installedOdbcDrivers() {
    std::vector<std::string> names;
    const odbc::Handle env = odbc::makeEnvironment();
    char16_t name[512];
    char16_t attributes[2048];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (odbc::succeeded(SQLDriversW(env.get(), direction, reinterpret_cast<SQLWCHAR*>(name), 512, &nameLength,
                                       reinterpret_cast<SQLWCHAR*>(attributes), 2048, &attributesLength))) {
        names.push_back(odbc::toUtf8(name, std::min<std::size_t>(static_cast<std::size_t>(nameLength), 511)));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

}  // namespace vz::db
