#pragma once
#include <string>

#include "run/install_database_name.h"

namespace vz::catalogue {

// The table whose presence marks a database as an install database (`kInstallDatabase`).
inline constexpr const char* kInstallMarkerTable = "REI_INSTALSCRIPT";

// The server's databases by name, from the catalogue view: sp_helpdb fails as a whole when one
// database's owner has no login (it reads the owner's name for every row).
inline constexpr const char* kServerDatabasesQuery = "select name from sys.databases order by name";

// Version stamp of a database: the newest compile stamp of the "ZVELTAR" modules.
inline constexpr const char* kVersionStampQuery =
    "select DATUMCOMPILACE from rei_aktmoduly where soubor like 'ZVELTAR%' order by soubor desc ";

// Edition of the data: the row of kind 80 of the version table ("K": with a cash register).
inline constexpr const char* kCustomerEditionQuery = "SELECT TYPVERZE FROM T09VERZE WHERE PORADI = 80";
inline constexpr const char* kInstallEditionQuery = "SELECT TYPVERZE FROM R_T09VERZE WHERE PORADI = 80";
inline constexpr const char* kEditionWithCashRegister = "K";

// Whether the name begins with the install database's name, in any letter case.
bool hasInstallPrefix(const std::string& databaseName);

}  // namespace vz::catalogue
