#pragma once
#include <string>

#include "run/run_phase.h"
#include "support/statement_runner.h"

namespace vz {

// What a run tells as it goes: the phases it starts and ends, the bar's position its steps
// reach (from the progress table), the status texts it shows, the outcome of every statement
// run for its effect. The log, the run report, the window's bar and status line and the run
// lock's row each follow what concerns them; `Progress` tells them all, in the order the
// composition root gave them.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void phaseStarted(const RunPhase&) {}
    virtual void phaseEnded(const RunPhase&) {}
    virtual void progressed(int /*position*/) {}
    // A status text (what an operation does now), shown as it is; not a phase's name.
    virtual void statusShown(const std::string& /*text*/) {}
    // A statement's end: success, or its failure. Told on the user-interface thread.
    virtual void statementEnded(bool /*ok*/, const StatementFailure& /*failure*/) {}
};

}  // namespace vz
