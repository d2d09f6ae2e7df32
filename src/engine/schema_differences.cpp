#include "engine/schema_differences.h"

#include "run/run_state.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"

namespace vz {

namespace {

// The customer's own tables (`C09180`) are never changed: the condition that leaves them out of
// a catalogue query on the install connection.
std::string keptTables(const std::string& D, const std::string& tableColumn) {
    return " AND NOT EXISTS(SELECT 1 FROM " + D + "..C09180 c80 WHERE c80.name collate database_default = " +
           tableColumn + " collate database_default) ";
}

// The catalogue's stored columns that the database has too (kept tables only) and that differ by
// `difference` (R: the catalogue, S: the database), in the catalogue's order.
std::string pairedColumnsWhere(const std::string& D, const std::string& difference) {
    return "select R.TableName,R.Col_name from REI_Sloupce  as R  inner join " + D +
           "..##SloupceA as S on (S.TableName collate database_default = R.TableName collate database_default "
           "and R.Col_name collate database_default = S.Col_name collate database_default) where " + difference +
           " and R.iscomputed <> 1 and S.IsComputed = 0 " + keptTables(D, "R.TableName") +
           " order by R.TableName,R.col_ID ";
}

const char* const kNotInCatalogue =
    " where not exists (select Col_name from  REI_Sloupce  as R where  S.TableName collate database_default = "
    "R.TableName collate database_default and R.Col_name collate database_default = S.Col_name collate "
    "database_default and R.isComputed = 0) ";

}  // namespace

const std::string& SchemaDifferences::fillCurrentColumnsStatement() {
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

std::vector<std::string> SchemaDifferences::names(const std::string& statement, const char* field, bool onInstall) {
    std::vector<std::string> out;
    auto result = sql_._SQLOpen(onInstall ? *state_.ADC_INSTAL : *state_.target.ADC_data, statement);
    if (result)
        for (result->first(); !result->eof(); result->next()) out.push_back(result->field(field).asString());
    Nuluj(result);
    return out;
}

std::vector<ColumnRef> SchemaDifferences::columns(const std::string& statement) {
    std::vector<ColumnRef> out;
    auto result = sql_._SQLOpen(*state_.ADC_INSTAL, statement);
    if (result)
        for (result->first(); !result->eof(); result->next())
            out.push_back({result->field("TableName").asString(), result->field("Col_name").asString()});
    Nuluj(result);
    return out;
}

std::string SchemaDifferences::emptyCatalogueTable() {
    for (const char* table : {"REI_TABULKY", "REI_SLOUPCE"}) {
        const int empty = sql_._SQLInt(*state_.ADC_INSTAL, std::string("SELECT CASE WHEN EXISTS(SELECT 1 FROM ") +
                                                                       table + ") THEN 0 ELSE 1 END");
        if (empty != 0) return table;
    }
    return {};
}

std::vector<std::string> SchemaDifferences::removedTables(const std::string& D) {
    return names("select name,id from " + D + "..sysobjects as S " +
                     " where xtype = 'U' and not exists (select name from " +
                     " REI_TABULKY  as R where  S.name collate database_default  = R.name collate database_default) " +
                     " AND NOT EXISTS(SELECT 1 FROM " + D + "..C09180 c80 WHERE c80.name = s.NAME) " + " order by name ",
                 "name", true);
}

std::vector<std::string> SchemaDifferences::missingTables(const std::string& D) {
    return names("select name,id from REI_TABULKY  as R  where not exists (select name from " + D +
                     "..sysobjects as S where xtype = 'U' and S.name COLLATE SQL_Czech_CP1250_CI_AS = R.name COLLATE "
                     "SQL_Czech_CP1250_CI_AS) " +
                     " order by name ",
                 "name", true);
}

std::vector<std::string> SchemaDifferences::largeColumnIdTables() {
    return names("select TableName=name,max_column_id_used  FROM sys.tables  T  where "
                 "T.max_column_id_used>20000  AND NOT EXISTS(SELECT 1 FROM C09180 c80 WHERE "
                 "c80.name = T.name)  order by TableName ",
                 "TableName", false);
}

std::vector<ColumnRef> SchemaDifferences::removedColumns(const std::string& D) {
    return columns("select TableName,Table_ID,Col_name,Col_ID from " + D + "..##SloupceA as S " + kNotInCatalogue +
                   " order by TableName,Col_name ");
}

std::vector<ChangedColumn> SchemaDifferences::changedColumns(const std::string& D) {
    std::vector<ChangedColumn> out;
    // The _Old columns carry the catalogue's values, the plain names the current ones.
    auto changed = sql_._SQLOpen(
        *state_.ADC_INSTAL,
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
            const auto f = [&](const char* name) { return changed->field(name).asString(); };
            out.push_back({f("TableName"),
                           f("COL_NAME"),
                           {f("COL_TYPENAME"), f("COL_LEN"), f("COL_PREC"), f("COL_SCALE")},
                           {f("COL_TYPENAME_OLD"), f("COL_LEN_Old"), f("COL_PREC_Old"), f("COL_SCALE_Old")}});
        }
    Nuluj(changed);
    return out;
}

std::vector<ColumnRef> SchemaDifferences::missingColumns(const std::string& D) {
    return columns(
        "select TableName,Table_ID,Col_name,Col_ID from REI_Sloupce  as R  where not exists (select Col_name from " +
        D +
        "..##SloupceA as S where  S.TableName collate database_default = R.TableName collate database_default and "
        "R.Col_name collate database_default = S.Col_name collate database_default and IsComputed = 0 ) " +
        keptTables(D, "R.TableName") + " order by R.TableName,R.col_ID /*Col_name*/ ");
}

std::vector<std::string> SchemaDifferences::nullabilityTables(const std::string& D) {
    return names(
        "select TableName from REI_Sloupce  as R  where not exists (select Col_name from  ##SloupceA as S where  "
        "S.TableName collate database_default = R.TableName collate database_default and R.Col_name collate "
        "database_default = S.Col_name collate database_default and S.col_null = R.Col_null)  and R.iscomputed <> 1 " +
            keptTables(D, "R.TableName") + " group by TableName  order by TableName ",
        "TableName", true);
}

std::vector<ColumnRef> SchemaDifferences::nullabilityColumns(const std::string& D) {
    return columns(pairedColumnsWhere(D, "S.col_null <> R.Col_null"));
}

std::vector<ColumnRef> SchemaDifferences::identityColumns(const std::string& D) {
    return columns(pairedColumnsWhere(D, "S.col_identity <> R.col_identity"));
}

void SchemaDifferences::dropCurrentColumns() {
    exec_._updateSqlWorkI(*state_.target.ADC_data, "if object_ID('tempdb..##sloupceA')<>0 drop table ##SloupceA");
}

void SchemaDifferences::createCurrentColumns(const std::string& installDatabase) {
    exec_._updateSqlWorkI(*state_.target.ADC_data, "select * into ##SloupceA from " + quoteIdentifier(installDatabase) +
                                                        "..rei_sloupce where Tablename = '1'");
}

void SchemaDifferences::fillCurrentColumns() {
    exec_._updateSqlWorkI(*state_.target.ADC_data, "delete ##SloupceA");
    exec_._updateSqlWorkI(*state_.target.ADC_data, fillCurrentColumnsStatement());
}

void SchemaDifferences::forgetRemovedColumns(const std::string& D) {
    exec_._updateSqlWorkI(*state_.ADC_INSTAL, "delete S from " + D + "..##SloupceA as S " + kNotInCatalogue);
}

}  // namespace vz
