#pragma once
#include <string>

#include "db/value.h"

namespace vz::test::model {

// Which alternative a value holds (the value keeps it to itself; its own conversions tell).
enum class ValueKind { Null, Text, Integer, Float, Bit, DateTime, Binary, Decimal };
ValueKind kindOf(const db::Value& v);
bool isNumeric(ValueKind k);

// Comparison as the server compares: numbers by value, texts ignoring case and trailing
// blanks. Answers <0, 0, >0; both must be non-null. Throws RefusalError when a text must be a
// number and is none.
int compareValues(const db::Value& a, const db::Value& b);

}  // namespace vz::test::model
