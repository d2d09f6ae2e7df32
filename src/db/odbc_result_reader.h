#pragma once
#include <vector>

#include "db/errors.h"
#include "db/odbc_handle.h"
#include "db/result_set.h"

namespace vz::db::odbc {

// The statement's current result set, fully fetched: columns with their names, types and
// read-only flags, and typed rows. A failed fetch ends the rows early; its records are added
// to `records` and the answer is false.
bool readResultSet(const Handle& statement, SQLSMALLINT columnCount, ResultSet& out,
                   std::vector<ProviderErrorInfo>& records);

ColumnType columnTypeOf(SQLSMALLINT sqlType);

}  // namespace vz::db::odbc
