#include "constraints/constraint_switching.h"

#include "constraints/column_indexes.h"
#include "constraints/constraint_catalogue.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"

namespace vz {

const std::string& ConstraintSwitching::dropListQuery() {
    // The names come from the customer database: the server quotes them.
    static const std::string text =
        "SELECT Prikaz = CASE WHEN TYP = 'IX' THEN ' DROP INDEX '+QUOTENAME(TABULKANAZEV)+'.'+QUOTENAME(NAZEV)\r\n"
        "               ELSE ' ALTER TABLE '+QUOTENAME(TABULKANAZEV)+' DROP CONSTRAINT '+QUOTENAME(NAZEV)\r\n"
        " END,NAZEV,TABULKANAZEV  FROM rei_Constraints_data CD where not exists(select 1 FROM rei_Constraints C "
        "where C.NAZEV = CD.NAZEV and C.TYP=CD.TYP and C.SQLPRIKAZ = CD.SQLPRIKAZ)  order by PORADI desc ";
    return text;
}

const std::string& ConstraintSwitching::createListQuery() {
    static const std::string text =
        "SELECT Prikaz = SQLPRIKAZ,NAZEV,TABULKANAZEV   FROM rei_Constraints CD where not exists(select 1 FROM "
        "REI_CONSTRAINTS_DATA C where C.NAZEV = CD.NAZEV and C.TYP=CD.TYP )  order by PORADI ";
    return text;
}

void ConstraintSwitching::runEachRow(const std::string& query, const std::string& logPrefix) {
    auto list = sql_._SQLOpen(*state_.ADC_INSTAL, query);
    if (!list) return;
    for (list->first(); !list->eof(); list->next()) {
        log_.line(logPrefix + list->field("NAZEV").asString() + " na tabulce " +
                          list->field("TABULKANAZEV").asString());
        exec_._updateSqlWorkI(*state_.target.ADC_data, list->field("PRIKAZ").asString());
    }
    Nuluj(list);
}

void ConstraintSwitching::VypniConstraints() {
    Trace trace(log_, "TFrm_srvMain.VypniConstraints");
    catalogue_.Natahniconstraints();
    VymazNeplatneConstraints();
    indexes_.openADS_Index();
    exec_._updateSqlWorkI(*state_.target.ADC_data,
                              "EXEC sp_msforeachtable \"ALTER TABLE ? NOCHECK CONSTRAINT all\"");
}

void ConstraintSwitching::VymazNeplatneConstraints() {
    progress_.phaseStarted({Phase::InvalidConstraintsDropped});
    runEachRow(dropListQuery(), "Ruším constraint ");
    progress_.phaseEnded({Phase::InvalidConstraintsDropped});
}

void ConstraintSwitching::ZapniConstraints() {
    Trace trace(log_, "TFrm_srvMain.ZapniConstraints");
    catalogue_.Natahniconstraints();
    runEachRow(createListQuery(), "Zakládám constraint ");
    switchCheckingOn();
}

namespace {

// The foreign keys and checks that are switched off or not trusted, each with its table, the
// names quoted by the server. One NOT FOR REPLICATION is never trusted, checked or not
// (learn.microsoft.com: sys.foreign_keys, is_not_trusted): checking its rows again is no use.
const char* const kConstraintsToTrust =
    "SELECT TABULKA = QUOTENAME(OBJECT_SCHEMA_NAME(parent_object_id)) + '.' + QUOTENAME(OBJECT_NAME(parent_object_id)), "
    "CONSTRAINTNAZEV = QUOTENAME(name), TABULKANAZEV = OBJECT_NAME(parent_object_id), NAZEV = name FROM "
    "sys.foreign_keys WHERE (is_disabled = 1 OR is_not_trusted = 1 AND is_not_for_replication = 0) AND "
    "is_ms_shipped = 0 UNION ALL "
    "SELECT QUOTENAME(OBJECT_SCHEMA_NAME(parent_object_id)) + '.' + QUOTENAME(OBJECT_NAME(parent_object_id)), "
    "QUOTENAME(name), OBJECT_NAME(parent_object_id), name FROM sys.check_constraints WHERE (is_disabled = 1 OR "
    "is_not_trusted = 1 AND is_not_for_replication = 0) AND is_ms_shipped = 0 ORDER BY 3, 4";

// Switches one constraint on with its rows checked, which makes it trusted again (plain CHECK
// CONSTRAINT checks no rows and leaves it untrusted: learn.microsoft.com, ALTER TABLE
// (Transact-SQL), WITH CHECK | WITH NOCHECK). Rows that violate it make the server refuse with 547;
// the constraint is then switched on unchecked, as before. Answers 1 when trusted, 0 when not;
// any other error is raised again unchanged.
std::string trustStatement(const std::string& table, const std::string& constraint) {
    return "BEGIN TRY\r\n ALTER TABLE " + table + " WITH CHECK CHECK CONSTRAINT " + constraint +
           ";\r\n SELECT DUVERYHODNY = 1;\r\nEND TRY\r\nBEGIN CATCH\r\n IF ERROR_NUMBER() <> 547 THROW;\r\n ALTER TABLE " +
           table + " CHECK CONSTRAINT " + constraint + ";\r\n SELECT DUVERYHODNY = 0;\r\nEND CATCH";
}

}  // namespace

void ConstraintSwitching::switchCheckingOn() {
    db::Connection& data = *state_.target.ADC_data;
    auto constraints = sql_._SQLOpen(data, kConstraintsToTrust);
    if (!constraints) {
        // The failed list is reported; no constraint may stay switched off for it.
        exec_._updateSqlWorkI(data, "EXEC sp_msforeachtable \"ALTER TABLE ? CHECK CONSTRAINT all\"");
        return;
    }
    for (constraints->first(); !constraints->eof(); constraints->next()) {
        const std::string table = constraints->field("TABULKANAZEV").asString();
        const std::string name = constraints->field("NAZEV").asString();
        const std::string trusted = sql_._SQLText(data, trustStatement(constraints->field("TABULKA").asString(),
                                                                       constraints->field("CONSTRAINTNAZEV").asString()));
        if (trusted == "0") {
            log_.line("Constraint " + name + " na tabulce " + table +
                      " není důvěryhodný: řádky tabulky ho porušují, zapnut bez kontroly dat");
            state_.runReport.untrustedConstraint(table, name);
        }
    }
    Nuluj(constraints);
}

void ConstraintSwitching::switchEachTable(const std::string& label, const std::string& clause) {
    Trace trace(log_, label);
    auto tables = sql_._SQLOpen(*state_.target.ADC_data, "select Name,xtype from sysobjects where (XTYPE = 'U') ");
    if (tables) {
        for (tables->first(); !tables->eof(); tables->next())
            exec_._updateSqlWorkI(*state_.target.ADC_data,
                                      "ALTER TABLE " + quoteIdentifier(tables->field("name").asString()) + clause);
    }
    Nuluj(tables);
}

void ConstraintSwitching::NoCheckConstrainst() {
    switchEachTable("TFrm_srvMain.NoCheckConstrainst", " nocheck constraint all");
}

void ConstraintSwitching::CheckConstrainst() {
    Trace trace(log_, "TFrm_srvMain.CheckConstrainst");
    switchCheckingOn();
}

void ConstraintSwitching::ZrusConstraintTabulka(const std::string& Tabulka) {
    Trace trace(log_, "TFrm_srvMain.ZrusConstraintTabulka");
    log_.line("Ruším constraint nad tabulkou " + Tabulka);
    db::Connection& data = *state_.target.ADC_data;
    exec_._updateSqlWorkI(data, "exec sp_MSdropconstraints " + quoteLiteral(Tabulka));

    // Foreign keys of other tables that refer to this one; the server quotes the names.
    auto references = sql_._SQLOpen(
        data, "SELECT 'ALTER TABLE ' +  QUOTENAME(OBJECT_SCHEMA_NAME(parent_object_id))+'.' + "
              "QUOTENAME(OBJECT_NAME(parent_object_id))+ ' DROP CONSTRAINT ' + QUOTENAME(name) FROM sys.foreign_keys "
              "WHERE referenced_object_id = object_id(" +
                  quoteLiteral(Tabulka) + ")");
    if (references)
        for (references->first(); !references->eof(); references->next())
            exec_._updateSqlWorkI(data, references->field(0).asString());
    Nuluj(references);

    auto own = sql_._SQLOpen(
        data, "SELECT distinct 'ALTER TABLE '+  QUOTENAME(TABLE_NAME)+ '  DROP CONSTRAINT '+ QUOTENAME(CONSTRAINT_NAME) "
              "FROM [INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE] where TABLE_NAME = " +
                  quoteLiteral(Tabulka));
    if (own)
        for (own->first(); !own->eof(); own->next()) {
            const std::string statement = own->field(0).asString();
            log_.line(statement);
            exec_._updateSqlWorkI(data, statement);
        }
    Nuluj(own);
}

}  // namespace vz
