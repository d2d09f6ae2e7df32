/*
 * Builds the run's end (exit status, cause token, first failure's reason) from the run state,
 * writes it as the report file beside the main log, and forms the log lines for that end, for an
 * earlier start that never ended and for failed statements.
 */
#include "app/run_end.h"

#include <exception>

#include "app/startup.h"
#include "run/run_state.h"
#include "support/log.h"

namespace vz {

RunEnd runEndOf(const RunState& state) {
    const int status = programExitStatus(state);
    // The ExitRunEnded status carries neither cause nor reason; any other status takes its cause
    // token and the reason noted in the state.
    if (status == ExitRunEnded) return {status, {}, {}};
    return {status, exitCauseOf(status), state.exitReason};
}

namespace {

void writeReport(const RunState& state, Log& log, const RunEnd& end) {
    // A failed write is only logged, so neither report writer ever passes an exception to its
    // caller.
    try {
        state.runReport.write(log.mainLogPath().parent_path(), end);
    } catch (const std::exception& e) {
        log.line("Soubor vurazavur-run.json nelze zapsat: " + std::string(e.what()));
    }
}

}  // namespace

void writeRunReport(const RunState& state, Log& log) { writeReport(state, log, runEndOf(state)); }

void writeRunningReport(const RunState& state, Log& log) { writeReport(state, log, RunEnd::running()); }

std::string exitLine(const RunEnd& end) {
    // An end without a status prints 0, and the cause follows in parentheses only when it is not
    // empty.
    const int status = end.exitStatus.value_or(0);
    return "Konec spuštění, návratový kód " + std::to_string(status) + (end.cause.empty() ? "" : " (" + end.cause + ")");
}

void noteUnfinishedEarlier(const std::filesystem::path& folder, Log& log) {
    const auto unfinished = RunReport::unfinishedEarlier(folder);
    if (!unfinished) return;
    log.line("Předchozí spuštění (" + (unfinished->mode.empty() ? std::string("bez režimu") : unfinished->mode) +
             ", začátek " + unfinished->started +
             ") neskončilo: program byl ukončen zvenčí nebo počítač přestal pracovat; jeho log končí zde");
}

std::string failedStatementsText(long long failed) {
    return "Příkazy SQL, které skončily chybou: " + std::to_string(failed);
}

}  // namespace vz
