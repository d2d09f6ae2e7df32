#pragma once
#include <string>

#include "engine/schema_differences.h"
#include "run/context.h"

namespace vz {

class ColumnDefinitions;
class ConstraintCatalogue;
class ConstraintSwitching;
class ColumnIndexes;

// Brings the customer database's tables in line with the install column catalogue.
class TableReconciliation {
public:
    TableReconciliation(Context& ctx, ColumnDefinitions& definitions, ConstraintCatalogue& catalogue,
                        ConstraintSwitching& switching, ColumnIndexes& indexes)
        : ctx_(ctx),
          definitions_(definitions),
          catalogue_(catalogue),
          switching_(switching),
          indexes_(indexes),
          differences_(ctx) {}

    void kontrolaTab();
    // Refills ##SloupceA with the current columns of the customer database.
    void AktSloupce();

private:
    void dropRemovedTables(const std::string& D);
    void createMissingTables(const std::string& D);
    void rebuildLargeColumnIds();
    void dropRemovedColumns(const std::string& D);
    void alterChangedColumns(const std::string& D);
    void alterColumn(const ChangedColumn& changed);
    void addMissingColumns(const std::string& D);
    void rebuildNullability(const std::string& D);

    // Rebuilds the table from the catalogue through its temporary copy "#R_" + table, in one
    // transaction; the table stays as it was when any step fails.
    void rebuildTable(const std::string& T);

    Context& ctx_;
    ColumnDefinitions& definitions_;
    ConstraintCatalogue& catalogue_;
    ConstraintSwitching& switching_;
    ColumnIndexes& indexes_;
    SchemaDifferences differences_;
};

}  // namespace vz
