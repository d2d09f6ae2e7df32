#include "app/run_end.h"

#include <exception>

#include "app/startup.h"
#include "run/run_state.h"
#include "support/log.h"

namespace vz {

RunEnd runEndOf(const RunState& state) {
    const int status = programExitStatus(state);
    if (status == ExitRunEnded) return {status, {}, {}};
    return {status, exitCauseOf(status), state.exitReason};
}

void writeRunReport(const RunState& state, Log& log) {
    try {
        state.runReport.write(log.mainLogPath().parent_path(), runEndOf(state));
    } catch (const std::exception& e) {
        log.line("Soubor vurazavur-run.json nelze zapsat: " + std::string(e.what()));
    }
}

std::string failedStatementsText(long long failed) {
    return "Příkazy SQL, které skončily chybou: " + std::to_string(failed);
}

}  // namespace vz
