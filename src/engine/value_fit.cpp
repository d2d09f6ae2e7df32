#include "engine/value_fit.h"

#include "support/name_compare.h"

namespace vz {

namespace {

bool typeContains(const std::string& type, std::string_view word) { return foldName(type).find(foldName(word)) != std::string::npos; }

bool isBinary(const std::string& type) { return typeContains(type, "binary"); }
bool isCharacter(const std::string& type) { return typeContains(type, "char"); }
bool isUnicode(const std::string& type) { return sameName(type, "nchar") || sameName(type, "nvarchar"); }
bool hasPrecisionAndScale(const std::string& type) { return sameName(type, "numeric") || sameName(type, "decimal"); }
bool hasFractionalSeconds(const std::string& type) {
    return sameName(type, "datetime2") || sameName(type, "time") || sameName(type, "datetimeoffset");
}

}  // namespace

std::string declarationText(const std::string& type, int length, int precision, int scale) {
    (void)length;   // characters or bytes: the precision carries the declared size
    if (isCharacter(type) || isBinary(type))
        return type + "(" + (precision == -1 ? std::string("max") : std::to_string(precision)) + ")";
    if (hasPrecisionAndScale(type)) return type + "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    if (hasFractionalSeconds(type)) return type + "(" + std::to_string(scale) + ")";
    return type;
}

std::string declarationText(const CatalogueColumn& row) {
    return declarationText(row.COL_TYPENAME, row.COL_LEN, row.COL_PREC, row.COL_SCALE);
}

std::string valueDoesNotFit(const std::string& column, const CatalogueColumn& row) {
    const std::string& type = row.COL_TYPENAME;
    const std::string target = declarationText(row);
    // TRY_CONVERT answers null for a value the type cannot hold (overflow included) but cuts
    // strings short without a word, so lengths are compared on their own; trailing blanks are
    // not counted, as the server drops them when it shortens a column.
    std::string condition = "(" + column + " is not null and (TRY_CONVERT(" + target + ", " + column + ") is null";
    if (row.COL_PREC != -1) {
        if (isBinary(type))
            condition += " or DATALENGTH(TRY_CONVERT(varbinary(max), " + column + ")) > " + std::to_string(row.COL_PREC);
        else if (isCharacter(type))
            condition += " or LEN(TRY_CONVERT(" + std::string(isUnicode(type) ? "nvarchar" : "varchar") + "(max), " +
                         column + ")) > " + std::to_string(row.COL_PREC);
    }
    return condition + "))";
}

}  // namespace vz
