#include "engine/template_tables.h"

#include <cctype>
#include <exception>
#include <optional>

#include "constraints/constraint_switching.h"
#include "db/transaction.h"
#include "engine/column_facts.h"
#include "engine/script_runner.h"
#include "run/operator.h"
#include "run/progress.h"
#include "run/run_plan.h"
#include "run/run_state.h"
#include "session/credentials.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/ui_port.h"
#include "support/wait_cursor.h"

namespace vz {

namespace {

std::string trimmedUpper(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    std::string out = text.substr(begin, end - begin);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// What an action does to the customer table: "S" only runs the script, "I" copies without
// deleting, "D" deletes without copying, anything else deletes and copies.
bool deletesRows(const std::string& action) { return action != "S" && action != "I"; }
bool copiesRows(const std::string& action) { return action != "S" && action != "D"; }

}  // namespace

db::ResultSet* TemplateTables::updateTable() {
    db::Connection& instal = *state_.ADC_INSTAL;
    // The rows stay valid as long as the install connection that read them: a closed or
    // redirected connection means the catalogue may have been restored anew.
    if (ADS_UpdateTable_ && (!instal.connected() || instal.connectionString() != readFrom_)) ADS_UpdateTable_.reset();
    if (!ADS_UpdateTable_) {
        ADS_UpdateTable_ = sql_._SQLOpen(instal,
                                             "select TABLENAME, PORADI, AKCE, PODMINKA,SKRIPT,VERZE from "
                                             "REI_UPDATETABLE   where akce <> 'N'    order by poradi");
        readFrom_ = instal.connectionString();
    }
    return ADS_UpdateTable_.get();
}

bool TemplateTables::columnList(const std::string& table, std::string& columns) {
    // The name as the refill's statements write it.
    const auto facts = readColumnFacts(sql_, *state_.target.ADC_data, table);
    if (!facts) return false;
    if (facts->columns().empty()) {
        progress_._error("Chyba u SQL prikazu", "Vzorová tabulka " + table + " v databázi neexistuje", true);
        return false;
    }
    columns.clear();
    for (const ColumnFacts& column : facts->columns()) {
        // Identity, computed and rowversion columns get their values from the server.
        if (column.readOnly()) continue;
        if (!columns.empty()) columns += ",";
        columns += quoteIdentifier(column.name);
    }
    return true;
}

bool TemplateTables::refreshRow(const db::ResultSet& row) {
    const std::string table = row.field("TABLENAME").asString();
    const std::string action = trimmedUpper(row.field("AKCE").asString());
    const std::string condition = row.field("PODMINKA").asString();
    const std::string script = row.field("SKRIPT").asString();
    progress_.status("Doplnění vzorové tabulky " + table);

    std::string columns;
    bool refilled = true;
    // A table that cannot be opened has been reported; its rows are neither deleted nor
    // copied, its script still runs.
    if (action != "S" && columnList(table, columns)) {
        const std::string where = condition.empty() ? "" : " where " + condition;
        // The module table is copied under its own name; every other one from its R_ copy.
        const std::string prefix = trimmedUpper(table).rfind("REI_AKTMODULY", 0) == 0 ? "" : "R_";
        refilled = refill(table, action, where,
                          "insert into " + table + " ( " + columns + ") " + "\r\n" + " select " + columns + " from " +
                              quoteIdentifier(state_.FNAZEVINSTAL) + ".." + prefix + table + " as " + table +
                              " " + where);
    }
    if (!script.empty()) {
        scripts_.parserSQL(script, 0, false);
        progress_.reached(ProgressStep::TemplateScriptRun);
    }
    return refilled;
}

bool TemplateTables::refill(const std::string& table, const std::string& action, const std::string& where,
                            const std::string& copy) {
    db::Connection& data = *state_.target.ADC_data;
    // The delete and the copy stand or fall together: a failed copy must not leave the table empty.
    std::optional<db::Transaction> transaction;
    try {
        transaction.emplace(data);
    } catch (const std::exception& e) {
        progress_._error("Chyba u SQL prikazu", e.what(), true);
        return false;
    }
    bool ok = true;
    if (deletesRows(action)) ok = exec_._updateSqlWorkI(data, "delete FROM " + table + " " + where);
    if (ok && copiesRows(action)) ok = exec_._updateSqlWorkI(data, copy);
    try {
        transaction->finish(ok);
    } catch (const std::exception& e) {
        progress_._error("Chyba u SQL prikazu", e.what(), true);
        return false;
    }
    return ok;
}

void TemplateTables::ZmenaVerze(int kind, int version) {
    Trace trace(log_, "ZmenaVerze (TFrm_srvMain)");
    exec_._updateSqlWorkI(*state_.target.ADC_data,
                              ScriptRunner::versionRecordStatement(kind, std::to_string(version)));
}

void TemplateTables::VzoroveTabulky(bool BezPoScript) {
    Trace trace(log_, "TFrm_srvMain.VzoroveTabulky");
    db::ResultSet* rows = updateTable();
    const int n = rows ? rows->recordCount() : 0;
    int k = 1;
    const int installed = installedVersion();
    int newest = installed;
    log_.line("Zjistil jsem cislo verze (pro tabulky-4)" + std::to_string(installed));

    if (installed < 0) {
        // Without the recorded version every row would run again; none runs until it is known.
        progress_._error("Chyba při zjištění verze",
                             "Nelze zjistit číslo verze vzorových tabulek z T09Verze, vzorové tabulky se nedoplní",
                             true);
    } else if (rows) {
        bool allRefilled = true;
        for (rows->first(); !rows->eof(); rows->next()) {
            const int version = static_cast<int>(rows->field("VERZE").asInt());
            if (rowRuns(version, installed)) {
                if (version > newest) newest = version;
                if (!refreshRow(*rows)) allRefilled = false;
            }
            ++k;
            progress_.reached(ProgressStep::TemplateRows, k, n);
        }
        // A table that could not be refilled is tried again by the next run.
        if (allRefilled) ZmenaVerze(4, newest);
    } else {
        ZmenaVerze(4, newest);
    }

    if (!BezPoScript) {
        progress_.phaseStarted({Phase::ScriptsAfter});
        const ProgressPlace scripts = progressPlace(ProgressStep::ScriptsAfter);
        scripts_.RunScript(2, scripts.first, scripts.last());
        progress_.phaseEnded({Phase::ScriptsAfter});
    }
}

int TemplateTables::installedVersion() {
    return sql_._SQLInt(*state_.target.ADC_data, std::string("select max(verze) from T09Verze where poradi =") + "4");
}

std::vector<TemplateTables::Refill> TemplateTables::plannedRefills(int& installed) {
    std::vector<Refill> out;
    db::ResultSet* rows = updateTable();
    installed = installedVersion();
    if (!rows || installed < 0) return out;
    for (rows->first(); !rows->eof(); rows->next()) {
        if (!rowRuns(static_cast<int>(rows->field("VERZE").asInt()), installed)) continue;
        const std::string action = trimmedUpper(rows->field("AKCE").asString());
        out.push_back({rows->field("TABLENAME").asString(), rows->field("PODMINKA").asString(),
                       deletesRows(action), copiesRows(action)});
    }
    return out;
}

void TemplateTables::refillDatabases(const RunPlan& plan) {
    Trace trace(log_, "TFrm_srvMain.B_JenTabulkyClick");
    for (const std::string& name : plan.databases) {
        if (name.rfind("Nová", 0) == 0) {
            person_.tell(kApplicationTitle, "Ještě nejsou vytvořeny vzorové databáze, nelze je nahrávat ");
            continue;
        }
        WaitCursor wait(ui_);
        db::Connection& data = *state_.target.ADC_data;
        data.close();
        // The target stays (the run lock's row keeps the last reinstalled database), but a later
        // unattended run has always gone on from the database whose tables were refilled.
        state_.lastWorkedOnBecomesConfigured(name);
        data.setConnectionString(credentials_.Sestavuj(name));
        try {
            data.open();
        } catch (const std::exception& e) {
            wait.release();
            person_.tell(kApplicationTitle, "Chyba při připojení databáze " + name + "\r\n" + e.what());
            return;
        }
        progress_.status(" Začátek instalace");
        constraints_.NoCheckConstrainst();
        VzoroveTabulky(true);
        constraints_.CheckConstrainst();
    }
}

}  // namespace vz
