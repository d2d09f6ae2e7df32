#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/result_set.h"
#include "support/name_compare.h"

namespace vz {

// One row of the install column catalogue (REI_SLOUPCE).
struct CatalogueColumn {
    std::string TABLENAME;
    int TABLE_ID = 0;
    std::string COL_NAME;
    int COL_ID = 0;
    std::string COL_TYPENAME;
    int COL_LEN = 0;
    int COL_PREC = 0;
    int COL_SCALE = 0;
    bool COL_NULL = true;
    bool COL_IDENTITY = false;
    std::optional<std::string> DEFAULTTEXT;   // null: the column has no default
    int colstat = 0;
    int iscomputed = 0;
    std::string VYPOCET;
};

// The column catalogue as read once from the install database, with lookups by table and by
// table + column. Names are compared ignoring letter case, as the data set's filter compared them.
class ColumnCatalogue {
public:
    ColumnCatalogue() = default;
    // Rows in the order read (the query orders them by TABLE_ID, COL_ID).
    explicit ColumnCatalogue(const db::ResultSet& rows);
    explicit ColumnCatalogue(std::vector<CatalogueColumn> rows);

    // The table's rows in catalogue order; empty when the catalogue has none.
    std::vector<const CatalogueColumn*> tableColumns(const std::string& table) const;
    // The row of a column; null when the catalogue has none.
    const CatalogueColumn* find(const std::string& table, const std::string& column) const;

    const std::vector<CatalogueColumn>& rows() const { return rows_; }

private:
    void index();

    struct Table {
        std::vector<std::size_t> rows;
        NameMap<std::size_t> columns;
    };
    std::vector<CatalogueColumn> rows_;
    NameMap<Table> tables_;
};

}  // namespace vz
