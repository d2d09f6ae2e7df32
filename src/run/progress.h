#pragma once
#include <string>
#include <vector>

#include "run/progress_table.h"
#include "run/run_observer.h"

namespace vz {

struct RunState;
class Log;
class Ui;

// What the steps of a run tell, passed on to the run's observers (the log's phase lines, the
// run report, the progress bar, the run lock's row); the status line; the error report of a run.
class Progress {
public:
    Progress(RunState& state, Log& log, Ui& ui) : state_(state), log_(log), ui_(ui) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Told of everything below from now on, after the observers added before it.
    void observe(RunObserver& observer) { observers_.push_back(&observer); }

    void phaseStarted(const RunPhase& phase);
    void phaseEnded(const RunPhase& phase);
    // The step's position in the progress table.
    void reached(ProgressStep step);
    // `done` of `total` parts of the step's stretch; nothing when there are no parts.
    void reached(ProgressStep stretch, int done, int total);
    // A position inside a stretch that the caller was given.
    void pozice(int position);
    void statementEnded(bool ok, const StatementFailure& failure);
    // Statements told as failed since the program started (user-interface thread): a part that
    // needs all of its statements compares it before and after them.
    long long failedStatements() const { return failed_; }

    // Reports an error of the run: first error kept, log-only mode honoured.
    void _error(const std::string& Nadpis, const std::string& Hlaseni, bool log);
    // The error-mode choice `RG_Hlaseni` was clicked.
    void takeErrorMode();
    // A reinstallation reports its errors as the choice `RG_Hlaseni` on its page shows.
    void followErrorChoice();
    // A status text, which the window shows in its status line `L_Hlaseni`.
    void status(const std::string& text);

private:
    RunState& state_;
    Log& log_;
    Ui& ui_;
    std::vector<RunObserver*> observers_;
    long long failed_ = 0;
};

}  // namespace vz
