#include "engine/script_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "admin/compatibility_level.h"
#include "engine/worker_pool.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "support/clock.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

namespace {

struct VersionedTable {
    const char* table;
    const char* label;
};

VersionedTable versionedTable(int kind) {
    switch (kind) {
        case 1: return {"Rei_UpdatePred", "scriptu před"};
        case 2: return {"Rei_UpdatePo", "scriptu po"};
        default: return {"Rei_UpdateKonec", "scriptu konec"};
    }
}

// Today as the system counts dates: days since 30 December 1899.
double today() {
    const std::tm local = localTimeNow();
    using namespace std::chrono;
    const year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    return static_cast<double>((sys_days{date} - sys_days{year{1899} / December / 30}).count());
}

std::string scriptsQuery(const VersionedTable& chosen, int recorded) {
    return std::string("select * from ") + chosen.table + " where Verze>" + std::to_string(recorded) +
           " order by verze,poradi";
}

// Rounded to the nearest integer, halves to even.
int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

MarkerValues ScriptRunner::markerValues() const {
    const RunState& s = state_;
    return {s.FNAZEVINSTAL, s.FJmeno, s.FPassword, s.FServer};
}

std::string ScriptRunner::DosadParametry(const std::string& batch) const {
    std::string out = batch;
    replaceMarkers(out, markerValues());
    return out;
}

void ScriptRunner::substitute(std::string& batch, const MarkerValues& markers, std::string& shown) {
    shown.clear();
    const unsigned found = findMarkers(batch);
    if (found == 0) return;
    // The password must never reach the log, however short it is: the traced text gets a mask
    // where the marker stood.
    if (!markers.password.empty() && (found & kPasswordMarkerFound) != 0) {
        MarkerValues masked = markers;
        masked.password = "*****";
        shown = batch;
        replaceMarkers(shown, masked);
    }
    replaceMarkers(batch, markers);
}

bool ScriptRunner::runInline(const std::string& batch, const std::string& shown) {
    return exec_._updateSqlWorkI(*state_.target.ADC_data, batch, shown.empty() ? batch : shown);
}

bool ScriptRunner::runHeldBatches(WorkerPool& pool) {
    bool failed = pool.workerFailed();
    for (const WorkerPool::HeldBatch& held : pool.takeHeldBatches()) {
        log_.line("Spouštím znovu dávku, která selhala na pracovním spojení: " + held.failure.firstLine);
        if (!runInline(held.batch, held.shownText)) failed = true;
    }
    return failed;
}

bool ScriptRunner::parserSQL(std::string_view TS, int posun, bool Vlakna) {
    log_.line("Z TFrm_srvMain.parserSQL", LogPriority::trace);
    bool result = false;
    const std::size_t count = posun > 0 ? countScriptLines(TS) : 0;
    const int start = progress_.position();
    const MarkerValues markers = markerValues();
    std::string shown;

    WorkerPool pool(state_, log_, ui_, calls_, connections_, progress_);
    pool.setSleeper(exec_.sleeper());
    const bool workers = Vlakna && pool.open();   // never with BEZVLAKNA = "1"
    bool lastInlineFailed = false;
    ScriptReader reader(TS);
    while (reader.readLine()) {
        if (reader.batchClosed()) {
            std::string& batch = reader.batch();
            if (workers) log_.line("Vlakno " + std::to_string(pool.currentSlot()) + " " + "Je connection ",
                LogPriority::trace);
            substitute(batch, markers, shown);
            // "GO n" runs the batch n times one after another, as the server's tools do.
            const std::size_t runs = reader.repeat();
            if (workers && runs == 1 && batch.find("/*$BEZVLAKNA*/") == std::string::npos) {
                pool.dispatch(batch, shown.empty() ? batch : shown);
            } else {
                lastInlineFailed = false;
                for (std::size_t run = 0; run < runs; ++run)
                    if (!runInline(batch, shown)) lastInlineFailed = true;
            }
            if (count > 0 && posun > 0) {
                progress_.pozice(start + progressShare(static_cast<double>(reader.lineIndex()),
                                                           static_cast<double>(count), posun));
            }
            if (lastInlineFailed) result = true;
        }
        if (workers) pool.findSlot();
    }

    // A last batch without a closing GO line runs on this thread, also beside the workers.
    std::string& trailing = reader.batch();
    bool trailingFailed = false;
    if (!isBlank(trailing)) {
        substitute(trailing, markers, shown);
        trailingFailed = !runInline(trailing, shown);
    }
    pool.close();
    // What failed on a worker reaches the result; what may pass later is run again first.
    if (runHeldBatches(pool)) result = true;
    if (trailingFailed) return true;
    log_.line("K TFrm_srvMain.parserSQL", LogPriority::trace);
    return result;
}

std::string ScriptRunner::versionRecordStatement(int kind, const std::string& version) {
    const std::string k = std::to_string(kind);
    return " BEGIN TRAN \r\n delete from t09verze where poradi =" + k + "\r\n IF @@ERROR <> 0 ROLLBACK TRAN \r\n" +
           " insert into t09verze(verze, datum,poradi) \r\n values( " + version + " , " + _PrevodDatumuSQL(today()) +
           " ," + k + "\r\n)" + " IF @@ERROR <> 0 ROLLBACK TRAN \r\n COMMIT TRAN ";
}

void ScriptRunner::recordVersion(int kind, const std::string& version) {
    db::Connection& data = *state_.target.ADC_data;
    const std::string statement = versionRecordStatement(kind, version);
    exec_._updateSqlWorkI(data, statement);
    const std::string recorded =
        sql_._SQLText(data, "select verze FROM T09Verze where PORADI = " + std::to_string(kind));
    if (recorded != version) {
        log_.line("Spoustim script " + statement);
        progress_._error("Chyba při zápisu logu", "Chybný zápis do T09Verze ", true);
    }
}

void ScriptRunner::reportBelowLevel(const std::string& label, const std::string& version, long long need, int level) {
    const std::string reason = "Script " + label + " verze " + version + " potřebuje level databáze " +
                               std::to_string(need) + ", databáze má " + std::to_string(level) +
                               ": nespustí se ani scripty po něm a jejich verze se nezapíše";
    // Counted with the failed statements: the run left work undone and must not end as a success.
    StatementFailure skipped;
    skipped.text = reason;
    skipped.firstLine = "Script " + label + " verze " + version;
    skipped.message = reason;
    progress_.statementEnded(false, skipped);
    progress_._error("Script nespuštěn", reason, true);
}

void ScriptRunner::RunScript(int kind, int first, int last) {
    Trace trace(log_, "TFrm_srvMain.RunScript");
    const int level = level_.VratLevel(state_.target.name);
    const VersionedTable chosen = versionedTable(kind);
    const std::string label = chosen.label;
    progress_.status(" Spuštění " + label);

    db::Connection& data = *state_.target.ADC_data;
    exec_._updateSqlWorkI(data, "UPDATE T09VERZE SET PORADI = 2 WHERE ISNULL(PORADI,0) = 0 ");
    exec_._updateSqlWorkI(
        data,
        " INSERT INTO T09VERZE (verze,datum,poradi)  SELECT top 1 verze,datum,1 from T09Verze where not exists "
        "(select 1 FROm T09VERZE WHERE poradi = 1)  union all  SELECT top 1 verze,datum,2 from T09Verze where not "
        "exists (select 1 FROm T09VERZE WHERE poradi = 2)  union all  SELECT top 1 verze,datum,3 from T09Verze where "
        "not exists (select 1 FROm T09VERZE WHERE poradi = 3) ");

    const int v = sql_._SQLInt(data, "select max(verze) from T09Verze where poradi =" + std::to_string(kind));
    if (v < 0) {
        // Without the recorded version every script of the kind would run again from the first
        // one, and old data migrations can destroy data; none runs until the version is known.
        progress_._error("Chyba při zjištění verze",
                             "Nelze zjistit číslo verze " + label + " z T09Verze, scripty " + label +
                                 " se nespustí",
                             true);
        return;
    }
    log_.line("Zjistil jsem cislo verze " + label + std::to_string(v) + " level databáze " + std::to_string(level));

    auto scripts = sql_._SQLOpen(*state_.ADC_INSTAL, scriptsQuery(chosen, v));
    if (!scripts) return;
    const int rows = scripts->recordCount();
    const int range = last - first;
    const int step = range > 0 ? roundHalfEven(static_cast<double>(rows) / range) : 0;
    int visited = 0;
    for (scripts->first(); !scripts->eof(); scripts->next()) {
        ++visited;
        bool failed = false;
        const std::string version = scripts->field("VERZE").asString();
        const long long need = scripts->field("SQLDATABAZEVERZE").asInt();
        const std::string text = scripts->field("SQLText").asString();
        if (!text.empty() && !runsAtLevel(need, level)) {
            // Recorded as done, a script the level kept out would never run, not even once the
            // database reaches its level on a newer server; and the later scripts of the kind
            // build on it. The kind stops here and records nothing past it.
            reportBelowLevel(label, version, need, level);
            break;
        }
        if (!text.empty()) {
            progress_.status(" Spuštění " + label + " " + version);
            log_.line("Spouštím script " + label + " verze " + version);
            failed = parserSQL(text, 0, false);
            // With fewer rows than half the range the step rounds to 0: the bar then moves in
            // proportion; it never leaves the range.
            const int advance = step > 0 ? roundHalfEven(static_cast<double>(visited) / step)
                                         : roundHalfEven(static_cast<double>(visited) * range / rows);
            progress_.pozice(std::min(last, first + advance));
        }
        // The scripts of a kind build on one another: after a failed one none of the later ones
        // runs, and no version past the last good one is recorded, so the next run starts there.
        if (failed) break;
        if (scripts->field("ZMENAVERZE").asBool()) recordVersion(kind, version);
    }
    Nuluj(scripts);
}

}  // namespace vz

namespace vz {

ScriptRunner::Plan ScriptRunner::plannedScripts(int kind, int level) {
    const VersionedTable chosen = versionedTable(kind);
    Plan plan{kind, chosen.label};
    // The version the run reads after normalising the table: rows without a kind count as
    // kind 2, and a kind without rows starts from a copy of the table's first row.
    const std::string k = std::to_string(kind);
    const std::string ofKind = "poradi = " + k + (kind == 2 ? " or ISNULL(poradi,0) = 0" : "");
    plan.recorded = sql_._SQLInt(*state_.target.ADC_data,
                                     "select case when exists(select 1 from T09VERZE where " + ofKind +
                                         ") then (select max(verze) from T09VERZE where " + ofKind +
                                         ") else (select top 1 verze from T09VERZE) end");
    plan.recordedAfter = plan.recorded;
    if (plan.recorded < 0) return plan;
    auto scripts = sql_._SQLOpen(*state_.ADC_INSTAL, scriptsQuery(chosen, plan.recorded));
    if (!scripts) return plan;
    bool waiting = false;   // a script before this one needs a higher level: the kind stops there
    for (scripts->first(); !scripts->eof(); scripts->next()) {
        const int version = static_cast<int>(scripts->field("VERZE").asInt());
        if (!scripts->field("SQLText").asString().empty()) {
            waiting = waiting || !runsAtLevel(scripts->field("SQLDATABAZEVERZE").asInt(), level);
            (waiting ? plan.belowLevel : plan.versions).push_back(version);
        }
        if (!waiting && scripts->field("ZMENAVERZE").asBool()) plan.recordedAfter = version;
    }
    Nuluj(scripts);
    return plan;
}

}  // namespace vz
