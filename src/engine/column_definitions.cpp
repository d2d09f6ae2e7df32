#include "engine/column_definitions.h"

#include <charconv>

#include "run/run_state.h"
#include "support/log.h"
#include "support/name_compare.h"
#include "support/sql_helpers.h"

namespace vz {

namespace {

// The calculated field holds at most this many characters.
constexpr std::size_t kFieldCalcSize = 8000;

// Whether the type name contains the word, ignoring letter case ("varchar" contains "CHAR").
bool typeContains(std::string_view type, std::string_view word) {
    if (word.size() > type.size()) return false;
    for (std::size_t at = 0; at + word.size() <= type.size(); ++at)
        if (sameName(type.substr(at, word.size()), word)) return true;
    return false;
}

void appendNumber(std::string& text, int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// Appends the definition of the row to `text` (at most the calculated field's size).
void appendDefinition(std::string& text, const CatalogueColumn& row, bool FDoplCon, bool& FDefault) {
    const std::size_t start = text.size();
    text += quoteIdentifier(row.COL_NAME);
    if (row.iscomputed != 0) {
        text += " as ";
        text += row.VYPOCET;
    } else {
        const std::string& type = row.COL_TYPENAME;
        const bool binary = typeContains(type, "BINARY");
        const bool sized = binary || typeContains(type, "CHAR");
        text += ' ';
        text += type;
        text += row.COL_IDENTITY ? " IDENTITY (1,1) " : " ";
        if (type == "numeric") {
            text += " (";
            appendNumber(text, row.COL_PREC);
            text += ',';
            appendNumber(text, row.COL_SCALE);
            text += ") ";
        } else if (type == "datetime2" && row.COL_SCALE >= 1 && row.COL_SCALE <= 6) {
            text += "( ";
            appendNumber(text, row.COL_SCALE);
            text += ") ";
        } else if (sized) {
            if (row.COL_PREC == -1) {
                text += "(max)";
            } else {
                text += " (";
                appendNumber(text, row.COL_PREC);
                text += ") ";
            }
        } else {
            text += ' ';
        }
        if (sized && !binary) text += " collate database_default ";
        text += row.COL_NULL ? " NULL " : " NOT NULL ";
        if (FDoplCon && row.DEFAULTTEXT && !row.COL_NULL) {
            FDefault = true;
            text += "CONSTRAINT ";
            text += quoteIdentifier("DF_" + row.TABLENAME + "_" + row.COL_NAME);
            text += " default ";
            text += *row.DEFAULTTEXT;
        }
    }
    if (text.size() - start > kFieldCalcSize) text.resize(start + kFieldCalcSize);
}

}  // namespace

std::string ADS_CreateTableCalcFields(const CatalogueColumn& row, bool FDoplCon, bool& FDefault) {
    std::string text;
    text.reserve(row.COL_NAME.size() + row.COL_TYPENAME.size() + row.VYPOCET.size() + 80);
    appendDefinition(text, row, FDoplCon, FDefault);
    return text;
}

std::string createTableText(const std::string& name, const std::vector<const CatalogueColumn*>& columns,
                            bool FDoplCon, bool& FDefault) {
    std::string text;
    text.reserve(name.size() + 24 + columns.size() * 96);
    text += "CREATE TABLE ";
    text += name;
    text += " ( \r\n";
    bool firstColumn = true;
    for (const CatalogueColumn* column : columns) {
        if (!firstColumn) text += " ,\r\n";
        appendDefinition(text, *column, FDoplCon, FDefault);
        firstColumn = false;
    }
    text += " )";
    return text;
}

const ColumnCatalogue& ColumnDefinitions::ADS_CreateTable() {
    if (!open_) {
        auto rows = sql_._SQLOpen(*state_.ADC_INSTAL, "select * from REI_SLOUPCE order by TABLE_ID,COL_ID");
        if (rows) {
            catalogue_ = ColumnCatalogue(*rows);
            open_ = true;
        }
        Nuluj(rows);
    }
    return catalogue_;
}

const CatalogueColumn* ColumnDefinitions::select(const std::string& table, const std::string& column) {
    return ADS_CreateTable().find(table, column);
}

std::string ColumnDefinitions::FIELDCALC(const std::string& table, const std::string& column) {
    const CatalogueColumn* row = select(table, column);
    return row ? ADS_CreateTableCalcFields(*row, FDoplCon, FDefault) : std::string();
}

std::string ColumnDefinitions::CreateTabulky(const std::string& TABLENAME, bool Presypat) {
    log_.line("Z TFrm_srvMain.CreateTabulky TableName: " + TABLENAME, LogPriority::trace);
    const bool doplCon = FDoplCon;
    if (Presypat) FDoplCon = true;
    const auto columns = ADS_CreateTable().tableColumns(TABLENAME);
    const std::string name = quoteIdentifier(Presypat ? "#R_" + TABLENAME : TABLENAME);
    std::string text = createTableText(name, columns, FDoplCon, FDefault);
    FDoplCon = doplCon;
    log_.line("K TFrm_srvMain.CreateTabulky", LogPriority::trace);
    return text;
}

}  // namespace vz
