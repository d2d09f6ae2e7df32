#pragma once
#include <string>

#include "engine/column_catalogue.h"

namespace vz {

// A declaration as the operator reads it: "varchar(50)", "numeric(18,2)", "nvarchar(max)", "int".
std::string declarationText(const std::string& type, int length, int precision, int scale);
std::string declarationText(const CatalogueColumn& row);

// An SQL condition that holds for a value of `column` (quoted) that the catalogue's declaration
// cannot take: too long for the new length, out of range for the new precision and scale, or not
// convertible to the new type at all. Nulls never count.
std::string valueDoesNotFit(const std::string& column, const CatalogueColumn& row);

}  // namespace vz
