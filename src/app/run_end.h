#pragma once
#include <filesystem>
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
// Writes the report of a run that has started and not ended (`RunEnd::running`), replaced by
// `writeRunReport` at its end.
void writeRunningReport(const RunState& state, Log& log);

// The log's last line of a start: its exit status and the cause token.
std::string exitLine(const RunEnd& end);

// When the report in `folder` tells of a start that never ended, says so into the log, whose
// current file is still that start's: its last line before it is folded.
void noteUnfinishedEarlier(const std::filesystem::path& folder, Log& log);

// The log's line of a run whose statements failed: how many.
std::string failedStatementsText(long long failed);

}  // namespace vz
