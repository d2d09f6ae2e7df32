#pragma once
#include <string>

#include "run/run_report.h"

namespace vz {

struct RunState;
class Log;

// How the program's run ends as its report tells it: the program's exit status, its cause token
// and the log's text of the first failure.
RunEnd runEndOf(const RunState& state);

// Writes `vurazavur-run.json` beside the main log with the run's end as it stands; a file that
// cannot be written is logged and the caller goes on.
void writeRunReport(const RunState& state, Log& log);

// The log's line of a run whose statements failed: how many.
std::string failedStatementsText(long long failed);

}  // namespace vz
