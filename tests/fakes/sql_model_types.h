#pragma once
#include <string>

#include "db/value.h"
#include "fakes/sql_model_state.h"

namespace vz::test::model {

// Where a value is stored, for the server's truncation message.
struct StoreTarget {
    std::string qualifiedTable;   // "FIRMA.dbo.T"
    std::string column;
    bool verboseTruncation = false;   // compatibility level 150 and above
};

// The value converted to the type as the server converts on assignment: decimals rounded to
// their scale, integers range-checked, texts length-checked. Throws RefusalError.
db::Value convertTo(const db::Value& value, const SqlType& type, const StoreTarget& target);

// The server's name of a value's type, as its conversion messages name it.
std::string typeNameOf(const db::Value& value);

// Decimal text arithmetic: the value rounded half away from zero to `scale` digits.
std::string roundDecimal(const std::string& digits, int scale);

}  // namespace vz::test::model
