#include "engine/table_reconciliation.h"

#include <exception>
#include <optional>

#include "constraints/column_indexes.h"
#include "constraints/constraint_catalogue.h"
#include "constraints/constraint_switching.h"
#include "db/transaction.h"
#include "engine/column_definitions.h"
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

// The customer's own tables (`C09180`) are never changed: the condition that leaves them out of
// a catalogue query on the install connection.
std::string keptTables(const std::string& D, const std::string& tableColumn) {
    return " AND NOT EXISTS(SELECT 1 FROM " + D + "..C09180 c80 WHERE c80.name collate database_default = " +
           tableColumn + " collate database_default) ";
}

}  // namespace

const std::string& TableReconciliation::aktSloupceInsert() {
    static const std::string text =
        "insert into /*zData_instalC..*/##SloupceA (TableName,Table_ID,Col_name,col_id,col_typename,col_len,col_prec,"
        "col_scale,col_null,col_identity,DEFAULTTEXT,  colstat,isComputed,Vypocet )  select O.Name as NameTable,O.ID,"
        "C.name,C.ColID,ST.name,  col_len = case when bt.name in (N'nchar', N'nvarchar') then c.length/2 else "
        "c.length end,  ColumnProperty(O.id, c.name, N'Precision') as col_prec,  ColumnProperty(O.id, c.name, "
        "N'Scale') as col_scale,  convert(bit, ColumnProperty(O.id, c.name, N'AllowsNull')) as Col_null,  "
        "convert(bit, ColumnProperty(O.id, c.name, N'IsIdentity')) as Col_identity,CN.Text,  C.colstat,C.IsComputed,"
        "CV.Text as Vypocet from syscolumns C inner join sysobjects O on  (O.xtype = 'U' and C.ID =  O.ID)  join "
        "systypes st on st.xusertype = c.xusertype  join dbo.systypes bt on bt.xusertype = c.xtype  left outer join "
        "syscomments cn on c.cDefault = cn.ID and cn.colid = 1  left join syscomments cv on (cv.ID = O.ID and "
        "cv.number = C.colID)  where NOT EXISTS(SELECT 1 FROM C09180 c80 WHERE c80.name = O.NAME)  order by O.Name ";
    return text;
}

void TableReconciliation::AktSloupce() {
    Trace trace(ctx_.log, "AktSloupce (TFrm_srvMain)");
    ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data, "delete ##SloupceA");
    ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data, aktSloupceInsert());
}

void TableReconciliation::kontrolaTab() {
    Trace trace(ctx_.log, "TFrm_srvMain.kontrolaTab");
    definitions_.FDoplCon = false;
    // The customer database's name, as the install connection reaches its tables.
    const std::string D = quoteIdentifier(ctx_.state.FRei_databaze);
    dropRemovedTables(D);
    createMissingTables(D);
    rebuildLargeColumnIds();

    ctx_.progress.status("Přidávám neexistující sloupce ");
    definitions_.FDoplCon = true;
    ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data, "select * into ##SloupceA from " +
                                                        quoteIdentifier(ctx_.state.FNAZEVINSTAL) +
                                                        "..rei_sloupce where Tablename = '1'");
    AktSloupce();
    ctx_.progress.pozice(37);

    dropRemovedColumns(D);
    alterChangedColumns(D);
    addMissingColumns(D);
    rebuildNullability(D);
    ctx_.sql._SQLExec(*ctx_.state.ADC_data, "drop table ##SloupceA");
}

void TableReconciliation::dropRemovedTables(const std::string& D) {
    ctx_.progress.status("Mažu zrušené tabulky ");
    ctx_.log._log("Mažu zrušené tabulky ", "0");
    auto tables = ctx_.sql._SQLOpen(
        *ctx_.state.ADC_INSTAL,
        "select name,id from " + D + "..sysobjects as S " + " where xtype = 'U' and not exists (select name from " +
            " REI_TABULKY  as R where  S.name collate database_default  = R.name collate database_default) " +
            " AND NOT EXISTS(SELECT 1 FROM " + D + "..C09180 c80 WHERE c80.name = s.NAME) " + " order by name ");
    ctx_.progress.pozice(29);
    if (tables)
        for (tables->first(); !tables->eof(); tables->next()) {
            const std::string name = tables->field("name").asString();
            switching_.ZrusConstraintTabulka(name);
            ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data, "drop table " + quoteIdentifier(name));
            ctx_.log._log("Ruším tabulku " + name, "0");
        }
    Nuluj(tables);
    ctx_.progress.pozice(31);
}

void TableReconciliation::createMissingTables(const std::string& D) {
    ctx_.progress.status("Přidávám neexistující tabulky ");
    auto tables = ctx_.sql._SQLOpen(
        *ctx_.state.ADC_INSTAL,
        "select name,id from REI_TABULKY  as R  where not exists (select name from " + D +
            "..sysobjects as S where xtype = 'U' and S.name COLLATE SQL_Czech_CP1250_CI_AS = R.name COLLATE "
            "SQL_Czech_CP1250_CI_AS) " +
            " order by name ");
    ctx_.progress.pozice(32);
    if (tables)
        for (tables->first(); !tables->eof(); tables->next()) {
            const std::string name = tables->field("name").asString();
            ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data, definitions_.CreateTabulky(name, false));
            ctx_.log._log("Přidávám tabulku " + name, "0");
        }
    Nuluj(tables);
    ctx_.progress.pozice(33);
}

void TableReconciliation::rebuildLargeColumnIds() {
    ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data, "if object_ID('tempdb..##sloupceA')<>0 drop table ##SloupceA");
    ctx_.log._log(" Verze " + std::to_string(ctx_.state.FVerze), "0");
    ctx_.progress.status("Přegenerování tabulek pro velký ColID");
    ctx_.log._log("Přegenerování tabulek pro velký ColID", "0");
    ctx_.ui.processEvents();
    auto tables = ctx_.sql._SQLOpen(*ctx_.state.ADC_data,
                                    "select TableName=name,max_column_id_used  FROM sys.tables  T  where "
                                    "T.max_column_id_used>20000  AND NOT EXISTS(SELECT 1 FROM C09180 c80 WHERE "
                                    "c80.name = T.name)  order by TableName ");
    if (tables)
        for (tables->first(); !tables->eof(); tables->next()) {
            const std::string name = tables->field("TableName").asString();
            definitions_.FDoplCon = false;
            ctx_.log._log("Přegenerování tabulky " + name, "0");
            rebuildTable(name);
        }
    Nuluj(tables);
    ctx_.progress.pozice(35);
}

void TableReconciliation::dropRemovedColumns(const std::string& D) {
    ctx_.progress.status("Ruším neexistující sloupce ");
    const std::string notInCatalogue =
        " where not exists (select Col_name from  REI_Sloupce  as R where  S.TableName collate database_default = "
        "R.TableName collate database_default and R.Col_name collate database_default = S.Col_name collate "
        "database_default and R.isComputed = 0) ";
    auto columns = ctx_.sql._SQLOpen(*ctx_.state.ADC_INSTAL, "select TableName,Table_ID,Col_name,Col_ID from " + D +
                                                                 "..##SloupceA as S " + notInCatalogue +
                                                                 " order by TableName,Col_name ");
    ctx_.progress.pozice(38);
    if (columns && !columns->isEmpty()) {
        for (columns->first(); !columns->eof(); columns->next()) {
            const std::string table = columns->field("TableName").asString();
            const std::string column = columns->field("Col_name").asString();
            indexes_.ZrusIndexNaSloupcich(table, column);
            ctx_.log._log("Ruším sloupec " + column + " v tabulce " + table, "0");
            ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data,
                                      "ALTER TABLE " + quoteIdentifier(table) + " drop column " + quoteIdentifier(column));
        }
        // The dropped columns leave the list of current columns: the same rows, selected alike.
        ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_INSTAL, "delete S from " + D + "..##SloupceA as S " + notInCatalogue);
    }
    ctx_.progress.pozice(39);
    Nuluj(columns);
}

void TableReconciliation::alterChangedColumns(const std::string& D) {
    ctx_.progress.status("Zjišťuji rozdíly v deklaraci jednotlivých sloupců ");
    catalogue_.openAds_Default();
    auto changed = ctx_.sql._SQLOpen(
        *ctx_.state.ADC_INSTAL,
        "select S.TableName,S.COL_NAME,S.COL_TYPENAME as COL_TYPENAME_OLD, A.COL_TYPENAME,S.COL_LEN as "
        "COL_LEN_Old,S.COL_PREC as COL_PREC_Old, S.COL_SCALE as COL_SCALE_Old,A.COL_TYPENAME,A.COL_LEN,A.COL_PREC,"
        "A.COL_SCALE from REI_SLOUPCE S inner join " +
            D + "..##SloupceA A on (S.TableName=A.TableName and S.Col_Name = A.Col_Name) " +
            "where S.COL_TYPENAME collate database_default <>A.COL_TYPENAME collate database_default or A.Col_LEN <> "
            "S.Col_Len or A.COL_PREC <> S.Col_Prec or A.COL_SCALE <> S.COL_Scale or " +
            "/*((isnull(S.VYPOCET,'') collate database_default<>isnull(A.VYPOCET,'') collate database_default )) "
            "or*/ (A.iscomputed <> S.isComputed and S.IsComputed = 0)");
    if (changed)
        for (changed->first(); !changed->eof(); changed->next()) {
            const std::string T = changed->field("TableName").asString();
            const std::string C = changed->field("COL_NAME").asString();
            definitions_.FDefault = false;
            definitions_.FDoplCon = false;
            const CatalogueColumn* row = definitions_.select(T, C);
            if (row && row->iscomputed == 1) {
                indexes_.ZrusIndexNaSloupcich(T, C);
                ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data,
                                          "ALTER TABLE " + quoteIdentifier(T) + " drop column " + quoteIdentifier(C));
                ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data,
                                          "ALTER TABLE " + quoteIdentifier(T) + " ADD " + definitions_.FIELDCALC(T, C));
                continue;
            }
            const auto f = [&](const char* name) { return changed->field(name).asString(); };
            alterColumn(T, C, f("COL_TYPENAME") + f("COL_LEN") + f("COL_PREC") + f("COL_SCALE"),
                        f("COL_TYPENAME_OLD") + f("COL_LEN_Old") + f("COL_PREC_Old") + f("COL_SCALE_Old"));
        }
    Nuluj(changed);
    catalogue_.closeAds_Default();
    ctx_.progress.pozice(41);
}

void TableReconciliation::alterColumn(const std::string& T, const std::string& C, const std::string& declarationBefore,
                                      const std::string& declarationAfter) {
    db::Connection& data = *ctx_.state.ADC_data;
    ctx_.log._log("Rozdíl v tabulce " + T + " sloupci " + C + CRLF + "původní deklarace " + declarationBefore + "   " +
                      "na novou          " + declarationAfter,
                  "0");
    if (ctx_.sql._SQLInt(data, "SELECT CASE WHEN EXISTS(select 1 FROM [INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE] "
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
                        quoteIdentifier(T) + " ALTER COLUMN " + definitions_.FIELDCALC(T, C);
    const CatalogueColumn* row = definitions_.select(T, C);
    if (row && row->DEFAULTTEXT && !row->COL_NULL) {
        std::string name = catalogue_.defaultConstraintName(T, C);
        if (name.empty()) name = "DF_" + T + "_" + C;
        batch += CRLF + "ALTER TABLE " + quoteIdentifier(T) + " ADD CONSTRAINT " + quoteIdentifier(name) + " default " +
                 *row->DEFAULTTEXT + " FOR " + quoteIdentifier(C);
    }
    ctx_.exec._updateSqlWorkI(data, batch);
}

void TableReconciliation::addMissingColumns(const std::string& D) {
    ctx_.progress.status("Přidávám neexistující sloupce");
    definitions_.FDoplCon = true;
    auto missing = ctx_.sql._SQLOpen(
        *ctx_.state.ADC_INSTAL,
        "select TableName,Table_ID,Col_name,Col_ID from REI_Sloupce  as R  where not exists (select Col_name from " +
            D +
            "..##SloupceA as S where  S.TableName collate database_default = R.TableName collate database_default and "
            "R.Col_name collate database_default = S.Col_name collate database_default and IsComputed = 0 ) " +
            keptTables(D, "R.TableName") + " order by R.TableName,R.col_ID /*Col_name*/ ");
    ctx_.progress.pozice(42);
    if (missing)
        for (missing->first(); !missing->eof(); missing->next()) {
            const std::string T = missing->field("TableName").asString();
            const std::string C = missing->field("Col_name").asString();
            definitions_.FDefault = false;
            ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data,
                                      "ALTER TABLE " + quoteIdentifier(T) + " ADD " + definitions_.FIELDCALC(T, C));
            // The inline default only filled the existing rows.
            if (definitions_.FDefault)
                ctx_.exec._updateSqlWorkI(*ctx_.state.ADC_data, "ALTER TABLE " + quoteIdentifier(T) +
                                                                    " drop CONSTRAINT " +
                                                                    quoteIdentifier("DF_" + T + "_" + C));
            ctx_.log._log("Přidávám sloupec " + C + " v tabulce " + T, "0");
        }
    Nuluj(missing);
    ctx_.progress.pozice(50);
}

void TableReconciliation::rebuildNullability(const std::string& D) {
    ctx_.progress.status("Kontroluji null hodnoty a jejich doplnění");
    ctx_.log._log("Kontroluji null hodnoty a jejich doplnění", "0");
    AktSloupce();
    ctx_.ui.processEvents();
    auto tables = ctx_.sql._SQLOpen(
        *ctx_.state.ADC_INSTAL,
        "select TableName from REI_Sloupce  as R  where not exists (select Col_name from  ##SloupceA as S where  "
        "S.TableName collate database_default = R.TableName collate database_default and R.Col_name collate "
        "database_default = S.Col_name collate database_default and S.col_null = R.Col_null)  and R.iscomputed <> 1 " +
            keptTables(D, "R.TableName") + " group by TableName  order by TableName ");
    if (tables)
        for (tables->first(); !tables->eof(); tables->next()) {
            const std::string name = tables->field("TableName").asString();
            definitions_.FDoplCon = false;
            ctx_.log._log("Upravuji not null hodnoty u tabulky " + name, "0");
            rebuildTable(name);
        }
    Nuluj(tables);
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
    db::Connection& data = *ctx_.state.ADC_data;
    const std::string copy = quoteIdentifier("#R_" + T);
    // Without its copy the table is left as it is.
    if (!ctx_.sql._SQLExec(data, definitions_.CreateTabulky(T, true))) return;
    auto copyColumns = ctx_.sql._SQLOpen(data, "select * from " + copy);
    if (!copyColumns) return;

    // Computed columns are left to the server. The identity column is carried with its values,
    // so that rows of other tables keep their partners.
    std::string targets, sources;
    bool identity = false;
    for (const db::Column& column : copyColumns->columns()) {
        const CatalogueColumn* row = definitions_.select(T, column.name);
        const bool isIdentity = row && row->COL_IDENTITY;
        if ((row && row->iscomputed != 0) || (column.readOnly && !isIdentity)) continue;
        identity = identity || isIdentity;
        if (!targets.empty()) {
            targets += ",";
            sources += ",";
        }
        const std::string name = quoteIdentifier(column.name);
        targets += name;
        sources += (isIdentity || (row && row->COL_NULL)) ? name : "Isnull(" + name + "," + innerDefault(row) + ")";
    }
    Nuluj(copyColumns);

    // Everything from the first copy to the last drop stands or falls together: a failure
    // anywhere, an exception included, leaves the table as it was.
    std::optional<db::Transaction> transaction;
    try {
        transaction.emplace(data);
    } catch (const std::exception& e) {
        ctx_.progress._error("Chyba u SQL prikazu", e.what(), true);
        return;
    }
    const std::string table = quoteIdentifier(T);
    bool ok = insertRows(ctx_.exec, data, copy,
                         "insert into " + copy + " ( " + targets + ") " + CRLF + " select " + sources + " from " + table,
                         identity);
    if (ok) {
        switching_.ZrusConstraintTabulka(T);
        ok = ctx_.exec._updateSqlWorkI(data, "drop table " + table);
    }
    if (ok) ok = ctx_.exec._updateSqlWorkI(data, definitions_.CreateTabulky(T, false));
    if (ok)
        ok = insertRows(ctx_.exec, data, table,
                        "insert into " + table + " ( " + targets + ") " + CRLF + " select " + targets + " from " + copy,
                        identity);
    if (ok) ok = ctx_.exec._updateSqlWorkI(data, "drop table " + copy);
    try {
        transaction->finish(ok);
    } catch (const std::exception& e) {
        ctx_.progress._error("Chyba u SQL prikazu", e.what(), true);
    }
}

}  // namespace vz
