#include "engine/column_definitions.h"

#include <charconv>
#include <initializer_list>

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

bool isOneOf(std::string_view type, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (sameName(type, name)) return true;
    return false;
}

// A seed or increment as the server gave it: a whole number, else the default 1.
std::string identityNumber(const std::string& text) {
    std::size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
    if (digits == text.size()) return "1";
    for (std::size_t at = digits; at < text.size(); ++at)
        if (text[at] < '0' || text[at] > '9') return "1";
    return text;
}

// The size that follows the type name. A decimal or numeric without one is decimal(18,0) and
// rounds every value to whole numbers (decimal and numeric (Transact-SQL): default precision 18,
// default scale 0); time, datetime2 and datetimeoffset without one take scale 7 (datetime2
// (Transact-SQL)), so even scale 0 is written out.
void appendSize(std::string& text, const CatalogueColumn& row, bool sized) {
    const std::string& type = row.COL_TYPENAME;
    if (isOneOf(type, {"numeric", "decimal"})) {
        text += " (";
        appendNumber(text, row.COL_PREC);
        text += ',';
        appendNumber(text, row.COL_SCALE);
        text += ") ";
    } else if (isOneOf(type, {"time", "datetime2", "datetimeoffset"})) {
        text += " (";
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
}

// Appends the definition of the row to `text` (at most the calculated field's size). `use`
// tells whether it declares a column (CREATE TABLE, ADD) or changes one (ALTER COLUMN, which
// takes neither IDENTITY nor ROWGUIDCOL nor a default: ALTER TABLE (Transact-SQL)).
void appendDefinition(std::string& text, const CatalogueColumn& row, const DefinitionUse& use, bool& FDefault) {
    const std::size_t start = text.size();
    const bool declares = !use.altering;
    text += quoteIdentifier(row.COL_NAME);
    if (row.iscomputed != 0) {
        text += " as ";
        text += row.VYPOCET;
        if (use.kept && use.kept->computed && use.kept->persisted) text += " PERSISTED";
    } else {
        const std::string& type = row.COL_TYPENAME;
        const bool binary = typeContains(type, "BINARY");
        const bool sized = binary || typeContains(type, "CHAR");
        const bool identity = declares && row.COL_IDENTITY;
        text += ' ';
        text += type;
        if (!identity) text += ' ';
        appendSize(text, row, sized);
        if (sized && !binary) text += " collate database_default ";
        if (identity) {
            // The catalogue names no seed and increment: a table created again keeps its own.
            const bool keeps = use.kept && use.kept->identity;
            text += " IDENTITY (";
            text += keeps ? identityNumber(use.kept->seed) : "1";
            text += ',';
            text += keeps ? identityNumber(use.kept->increment) : "1";
            text += ") ";
        }
        if (declares && use.kept && use.kept->rowGuid && sameName(type, "uniqueidentifier")) text += " ROWGUIDCOL ";
        text += row.COL_NULL ? " NULL " : " NOT NULL ";
        if (declares && use.FDoplCon && row.DEFAULTTEXT && !row.COL_NULL) {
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

std::string ADS_CreateTableCalcFields(const CatalogueColumn& row, bool FDoplCon, bool& FDefault,
                                      const ColumnFacts* kept) {
    std::string text;
    text.reserve(row.COL_NAME.size() + row.COL_TYPENAME.size() + row.VYPOCET.size() + 80);
    appendDefinition(text, row, DefinitionUse{FDoplCon, false, kept}, FDefault);
    return text;
}

std::string alterColumnDefinition(const CatalogueColumn& row) {
    std::string text;
    bool unused = false;
    appendDefinition(text, row, DefinitionUse{false, true, nullptr}, unused);
    return text;
}

std::string createTableText(const std::string& name, const std::vector<const CatalogueColumn*>& columns,
                            bool FDoplCon, bool& FDefault, const TableColumnFacts* kept) {
    std::string text;
    text.reserve(name.size() + 24 + columns.size() * 96);
    text += "CREATE TABLE ";
    text += name;
    text += " ( \r\n";
    bool firstColumn = true;
    for (const CatalogueColumn* column : columns) {
        if (!firstColumn) text += " ,\r\n";
        appendDefinition(text, *column, DefinitionUse{FDoplCon, false, kept ? kept->find(column->COL_NAME) : nullptr},
                         FDefault);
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

std::string ColumnDefinitions::alterDefinition(const std::string& table, const std::string& column) {
    const CatalogueColumn* row = select(table, column);
    return row ? alterColumnDefinition(*row) : std::string();
}

std::string ColumnDefinitions::CreateTabulky(const std::string& TABLENAME, bool Presypat, const TableColumnFacts* kept) {
    log_.line("Z TFrm_srvMain.CreateTabulky TableName: " + TABLENAME, LogPriority::trace);
    const bool doplCon = FDoplCon;
    if (Presypat) FDoplCon = true;
    const auto columns = ADS_CreateTable().tableColumns(TABLENAME);
    const std::string name = quoteIdentifier(Presypat ? "#R_" + TABLENAME : TABLENAME);
    std::string text = createTableText(name, columns, FDoplCon, FDefault, kept);
    FDoplCon = doplCon;
    log_.line("K TFrm_srvMain.CreateTabulky", LogPriority::trace);
    return text;
}

}  // namespace vz
