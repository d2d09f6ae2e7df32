#include "engine/table_reconciliation.h"

#include <exception>
#include <optional>

#include "constraints/column_indexes.h"
#include "constraints/constraint_catalogue.h"
#include "constraints/constraint_switching.h"
#include "db/transaction.h"
#include "engine/column_definitions.h"
#include "engine/column_facts.h"
#include "engine/created_objects.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/ui_port.h"

namespace vz {

namespace {

const std::string CRLF = "\r\n";

// The catalogue's default text without its outer parentheses: "('')" gives "''".
std::string innerDefault(const CatalogueColumn* row) {
    if (!row || !row->DEFAULTTEXT || row->DEFAULTTEXT->size() < 2) return {};
    return row->DEFAULTTEXT->substr(1, row->DEFAULTTEXT->size() - 2);
}

}  // namespace

void TableReconciliation::AktSloupce() {
    Trace trace(log_, "AktSloupce (TFrm_srvMain)");
    differences_.fillCurrentColumns();
}

void TableReconciliation::kontrolaTab() {
    Trace trace(log_, "TFrm_srvMain.kontrolaTab");
    definitions_.FDoplCon = false;
    // The customer database's name, as the install connection reaches its tables.
    const std::string D = quoteIdentifier(state_.target.name);
    dropRemovedTables(D);
    createMissingTables(D);
    rebuildLargeColumnIds();

    progress_.status("Přidávám neexistující sloupce ");
    definitions_.FDoplCon = true;
    differences_.createCurrentColumns(state_.FNAZEVINSTAL);
    AktSloupce();
    progress_.reached(ProgressStep::CurrentColumnsRead);

    dropRemovedColumns(D);
    alterChangedColumns(D);
    addMissingColumns(D);
    rebuildNullability(D);
    sql_._SQLExec(*state_.target.ADC_data, "drop table ##SloupceA");
}

void TableReconciliation::dropRemovedTables(const std::string& D) {
    progress_.status("Mažu zrušené tabulky ");
    log_.line("Mažu zrušené tabulky ");
    const auto tables = differences_.removedTables(D);
    progress_.reached(ProgressStep::RemovedTablesListed);
    for (const auto& name : tables) {
        switching_.ZrusConstraintTabulka(name);
        exec_._updateSqlWorkI(*state_.target.ADC_data, "drop table " + quoteIdentifier(name));
        log_.line("Ruším tabulku " + name);
    }
    progress_.reached(ProgressStep::RemovedTablesDropped);
}

void TableReconciliation::createMissingTables(const std::string& D) {
    progress_.status("Přidávám neexistující tabulky ");
    const auto tables = differences_.missingTables(D);
    progress_.reached(ProgressStep::MissingTablesListed);
    for (const auto& name : tables) {
        exec_._updateSqlWorkI(*state_.target.ADC_data, definitions_.CreateTabulky(name, false));
        log_.line("Přidávám tabulku " + name);
    }
    progress_.reached(ProgressStep::MissingTablesCreated);
}

void TableReconciliation::rebuildLargeColumnIds() {
    differences_.dropCurrentColumns();
    log_.line(" Verze " + std::to_string(state_.FVerze));
    progress_.status("Přegenerování tabulek pro velký ColID");
    log_.line("Přegenerování tabulek pro velký ColID");
    ui_.processEvents();
    for (const auto& name : differences_.largeColumnIdTables()) {
        definitions_.FDoplCon = false;
        log_.line("Přegenerování tabulky " + name);
        rebuildTable(name);
    }
    progress_.reached(ProgressStep::LargeColumnIdsRebuilt);
}

std::optional<std::vector<ColumnDependency>> TableReconciliation::clearDependencies(const std::string& T,
                                                                                  const std::string& C, bool dropped,
                                                                                  const std::vector<ColumnRef>& going) {
    auto dependencies = dependencies_.of(T, C, dropped, going);
    if (!dependencies) return std::nullopt;
    for (const ColumnDependency& d : *dependencies)
        if (!d.refusal.empty()) {
            // The guard before the database's first change found none; the database changed since.
            progress_._error("Chyba u SQL prikazu", RefusedColumnChange{T, C, d.described(), d.refusal}.line(), true);
            return std::nullopt;
        }
    if (!dependencies_.clear(T, *dependencies)) return std::nullopt;
    return dependencies;
}

void TableReconciliation::dropRemovedColumns(const std::string& D) {
    progress_.status("Ruším neexistující sloupce ");
    const auto columns = differences_.removedColumns(D);
    progress_.reached(ProgressStep::RemovedColumnsListed);
    if (!columns.empty()) {
        NameSet gone;   // computed columns that went with a column they use
        for (const auto& [table, column] : columns) {
            if (gone.count(table + "." + column)) continue;
            const auto dependencies = clearDependencies(table, column, true, columns);
            if (!dependencies) continue;
            for (const ColumnDependency& d : *dependencies)
                if (d.kind == ColumnDependency::Kind::ComputedColumn) gone.insert(table + "." + d.name);
            indexes_.ZrusIndexNaSloupcich(table, column);
            log_.line("Ruším sloupec " + column + " v tabulce " + table);
            exec_._updateSqlWorkI(*state_.target.ADC_data,
                                      "ALTER TABLE " + quoteIdentifier(table) + " drop column " + quoteIdentifier(column));
            dependencies_.restore(table, *dependencies);
        }
        differences_.forgetRemovedColumns(D);
    }
    progress_.reached(ProgressStep::RemovedColumnsDropped);
}

void TableReconciliation::alterChangedColumns(const std::string& D) {
    progress_.status("Zjišťuji rozdíly v deklaraci jednotlivých sloupců ");
    catalogue_.openAds_Default();
    for (const ChangedColumn& changed : differences_.changedColumns(D)) {
        const std::string& T = changed.table;
        const std::string& C = changed.column;
        definitions_.FDefault = false;
        definitions_.FDoplCon = false;
        const CatalogueColumn* row = definitions_.select(T, C);
        if (row && row->iscomputed == 1) {
            const auto dependencies = clearDependencies(T, C, false, {});
            if (!dependencies) continue;
            indexes_.ZrusIndexNaSloupcich(T, C);
            exec_._updateSqlWorkI(*state_.target.ADC_data,
                                      "ALTER TABLE " + quoteIdentifier(T) + " drop column " + quoteIdentifier(C));
            exec_._updateSqlWorkI(*state_.target.ADC_data,
                                      "ALTER TABLE " + quoteIdentifier(T) + " ADD " + definitions_.FIELDCALC(T, C));
            dependencies_.restore(T, *dependencies);
            continue;
        }
        alterColumn(changed);
    }
    catalogue_.closeAds_Default();
    progress_.reached(ProgressStep::ChangedColumnsAltered);
}

void TableReconciliation::alterColumn(const ChangedColumn& changed) {
    const std::string& T = changed.table;
    const std::string& C = changed.column;
    db::Connection& data = *state_.target.ADC_data;
    log_.line("Rozdíl v tabulce " + T + " sloupci " + C + CRLF + "původní deklarace " + changed.current.joined() +
                      "   " + "na novou          " + changed.catalogue.joined());
    const auto dependencies = clearDependencies(T, C, false, {});
    if (!dependencies) return;
    if (sql_._SQLInt(data, "SELECT CASE WHEN EXISTS(select 1 FROM [INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE] "
                               "where TABLE_NAME = " +
                                   quoteLiteral(T) + " and COLUMN_NAME = " + quoteLiteral(C) +
                                   ") THEN 1 ELSE 0 END") == 1)
        switching_.ZrusConstraintTabulka(T);
    indexes_.ZrusIndexNaSloupcich(T, C);

    // The column's current default goes first (the server quotes its name, which comes from the
    // customer database); the catalogue's default is added again after the change.
    std::string batch = "DECLARE @TABULKA VarChar(200)," + CRLF + " @SLOUPEC VarChar(200), " + CRLF +
                        " @DEFAULT VarChar(200) " + CRLF + " select @TABULKA = " + quoteLiteral(T) + "," + CRLF +
                        " @SLOUPEC = " + quoteLiteral(C) + CRLF + " SELECT @DEFAULT=d.name " + CRLF +
                        " FROM sys.default_constraints AS d " + CRLF + " INNER JOIN sys.columns AS c " + CRLF +
                        " ON d.parent_object_id = c.object_id " + CRLF + " AND d.parent_column_id = c.column_id " +
                        CRLF + " WHERE d.parent_object_id = OBJECT_ID(@TABULKA, N'U') " + CRLF +
                        " AND c.name = @SLOUPEC " + CRLF + " if @DEFAULT is not null " + CRLF + " begin " + CRLF +
                        " DECLARE @S VarChar(max) = 'ALTER TABLE '+QUOTENAME(@TABULKA)+' DROP CONSTRAINT '+QUOTENAME(@DEFAULT) " +
                        CRLF + " print @s " + CRLF + " exec (@s) " + CRLF + " end " + CRLF + CRLF + " ALTER TABLE " +
                        quoteIdentifier(T) + " ALTER COLUMN " + definitions_.alterDefinition(T, C);
    const CatalogueColumn* row = definitions_.select(T, C);
    if (row && row->DEFAULTTEXT && !row->COL_NULL) {
        std::string name = catalogue_.defaultConstraintName(T, C);
        if (name.empty()) name = "DF_" + T + "_" + C;
        batch += CRLF + "ALTER TABLE " + quoteIdentifier(T) + " ADD CONSTRAINT " + quoteIdentifier(name) + " default " +
                 *row->DEFAULTTEXT + " FOR " + quoteIdentifier(C);
    }
    exec_._updateSqlWorkI(data, batch);
    dependencies_.restore(T, *dependencies);
}

void TableReconciliation::addMissingColumns(const std::string& D) {
    progress_.status("Přidávám neexistující sloupce");
    definitions_.FDoplCon = true;
    const auto missing = differences_.missingColumns(D);
    progress_.reached(ProgressStep::MissingColumnsListed);
    for (const auto& [T, C] : missing) {
        definitions_.FDefault = false;
        exec_._updateSqlWorkI(*state_.target.ADC_data,
                                  "ALTER TABLE " + quoteIdentifier(T) + " ADD " + definitions_.FIELDCALC(T, C));
        // The inline default only filled the existing rows.
        if (definitions_.FDefault)
            exec_._updateSqlWorkI(*state_.target.ADC_data,
                                      "ALTER TABLE " + quoteIdentifier(T) + " drop CONSTRAINT " +
                                          quoteIdentifier("DF_" + T + "_" + C));
        log_.line("Přidávám sloupec " + C + " v tabulce " + T);
    }
    progress_.reached(ProgressStep::MissingColumnsAdded);
}

void TableReconciliation::rebuildNullability(const std::string& D) {
    progress_.status("Kontroluji null hodnoty a jejich doplnění");
    log_.line("Kontroluji null hodnoty a jejich doplnění");
    AktSloupce();
    ui_.processEvents();
    const auto identityChanges = differences_.identityColumns(D);
    NameSet rebuilt;
    for (const auto& name : differences_.nullabilityTables(D)) {
        definitions_.FDoplCon = false;
        log_.line("Upravuji not null hodnoty u tabulky " + name);
        rebuildTable(name);
        rebuilt.insert(name);
    }
    // ALTER COLUMN cannot make a column an identity column or take that away (ALTER TABLE
    // (Transact-SQL): ALTER COLUMN takes a type, collation and nullability only).
    for (const auto& [table, column] : identityChanges) {
        if (!rebuilt.insert(table).second) continue;
        definitions_.FDoplCon = false;
        log_.line("Přegenerování tabulky " + table + " pro identitu sloupce " + column);
        rebuildTable(table);
    }
}

}  // namespace vz

namespace vz {

namespace {

// Explicit values for an identity column need the table's identity insert switched on; it is
// switched off again in any case, since the connection allows it for one table at a time.
bool insertRows(StatementRunner& exec, db::Connection& data, const std::string& table, const std::string& insert,
                bool identity) {
    if (!identity) return exec._updateSqlWorkI(data, insert);
    if (!exec._updateSqlWorkI(data, "SET IDENTITY_INSERT " + table + " ON")) return false;
    const bool inserted = exec._updateSqlWorkI(data, insert);
    const bool switchedOff = exec._updateSqlWorkI(data, "SET IDENTITY_INSERT " + table + " OFF");
    return inserted && switchedOff;
}

}  // namespace

void TableReconciliation::rebuildTable(const std::string& T) {
    db::Connection& data = *state_.target.ADC_data;
    const std::string copy = quoteIdentifier("#R_" + T);
    // The table as it is now: a table created again keeps its identity's seed and increment,
    // its ROWGUIDCOL and its persisted computed columns. Without them it is left as it is.
    const auto kept = readColumnFacts(sql_, data, quoteIdentifier(T));
    if (!kept) return;
    // Without its copy the table is left as it is.
    if (!sql_._SQLExec(data, definitions_.CreateTabulky(T, true, &*kept))) return;
    const auto copyColumns = readColumnFacts(sql_, data, "tempdb.." + copy);
    if (!copyColumns) return;

    // Computed and rowversion columns are left to the server. The identity column is carried
    // with its values, so that rows of other tables keep their partners.
    std::string targets, sources;
    bool identity = false;
    for (const ColumnFacts& column : copyColumns->columns()) {
        if (column.generated()) continue;
        const CatalogueColumn* row = definitions_.select(T, column.name);
        identity = identity || column.identity;
        if (!targets.empty()) {
            targets += ",";
            sources += ",";
        }
        const std::string name = quoteIdentifier(column.name);
        targets += name;
        sources += (column.identity || (row && row->COL_NULL)) ? name : "Isnull(" + name + "," + innerDefault(row) + ")";
    }

    // Everything from the first copy to the last drop stands or falls together: a failure
    // anywhere, an exception included, leaves the table as it was.
    std::optional<db::Transaction> transaction;
    try {
        transaction.emplace(data);
    } catch (const std::exception& e) {
        progress_._error("Chyba u SQL prikazu", e.what(), true);
        return;
    }
    const std::string table = quoteIdentifier(T);
    bool ok = insertRows(exec_, data, copy,
                         "insert into " + copy + " ( " + targets + ") " + CRLF + " select " + sources + " from " + table,
                         identity);
    if (ok) {
        switching_.ZrusConstraintTabulka(T);
        ok = exec_._updateSqlWorkI(data, "drop table " + table);
    }
    if (ok) ok = exec_._updateSqlWorkI(data, definitions_.CreateTabulky(T, false, &*kept));
    if (ok)
        ok = insertRows(exec_, data, table,
                        "insert into " + table + " ( " + targets + ") " + CRLF + " select " + targets + " from " + copy,
                        identity);
    if (ok) ok = exec_._updateSqlWorkI(data, "drop table " + copy);
    try {
        transaction->finish(ok);
    } catch (const std::exception& e) {
        progress_._error("Chyba u SQL prikazu", e.what(), true);
    }
}

}  // namespace vz
