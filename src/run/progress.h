#pragma once
#include <string>
#include <vector>

#include "run/progress_table.h"
#include "support/run_page.h"
#include "run/run_observer.h"
#include "support/scoped_flag.h"

namespace vz {

struct RunState;
class Log;
class Selection;
class Ui;

// What the steps of a run tell, passed on to the run's observers (the log's phase lines, the
// run report, the progress bar, the run lock's row); the status line; the error report of a run.
class Progress {
public:
    Progress(RunState& state, Log& log, Ui& ui, Selection& selection)
        : state_(state), log_(log), ui_(ui), selection_(selection) {}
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
    // The position reached last (0 before any).
    int position() const { return position_; }
    void statementEnded(bool ok, const StatementFailure& failure);
    // Statements told as failed since the program started (user-interface thread): a part that
    // needs all of its statements compares it before and after them.
    long long failedStatements() const { return failed_; }
    // For the scope: the errors reported are neither shown nor counted.
    ScopedFlag<bool> silenceErrors() { return ScopedFlag<bool>(errorsSilenced_, true); }
    bool errorsSilenced() const { return errorsSilenced_; }

    // Reports an error of the run: first error kept, log-only mode honoured.
    void _error(const std::string& Nadpis, const std::string& Hlaseni, bool log);
    // The operator chose the error mode on the run's page.
    void takeErrorMode(ErrorMode mode);
    // A reinstallation reports its errors as the error mode chosen on its page.
    void followErrorChoice();
    // A status text, which the window shows in its status line.
    void status(const std::string& text);

private:
    bool errorsSilenced_ = false;
    RunState& state_;
    Log& log_;
    Ui& ui_;
    Selection& selection_;
    std::vector<RunObserver*> observers_;
    int position_ = 0;
    long long failed_ = 0;
};

}  // namespace vz
