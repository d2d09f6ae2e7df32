#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "run/run_observer.h"

namespace vz {

// How a program run ended, as the report tells it: the exit status, its cause as a stable token
// (`exitCauseOf`, or "usage" for a command line that names no mode) and the log's text of it.
struct RunEnd {
    std::optional<int> exitStatus = 0;   // none while the run goes on
    std::string cause;
    std::string reason;

    // The run has started and not ended: no status, cause "running". The report says so from
    // the start, so that a run killed half-way leaves a true trace.
    static RunEnd running() { return {std::nullopt, "running", {}}; }
};

// The cause token of an exit status: "" for 0, "login" for 2 ... "statementErrors" for 11.
std::string exitCauseOf(int exitStatus);

// What one program run did, for the orchestrators that reinstall many servers: written as
// `vurazavur-run.json` beside the log whenever the program ends, so that nobody has to parse the
// log. It observes the run: the phases by their names, the statement counts and failures from
// the statements run for their effect; both may arrive from the engine's threads.
class RunReport : public RunObserver {
public:
    // The version of the file's layout; raised when a field changes its meaning or goes.
    static constexpr int kSchemaVersion = 3;

    struct FailedStatement {
        std::string phase;       // the phase that ran it; empty outside a phase
        std::string firstLine;
        long errorNumber = 0;
        std::string message;
    };
    struct Phase {
        std::string name;
        std::string started;
        std::string ended;   // empty while it runs (or when the run stopped inside it)
    };
    struct Database {
        std::string name;
        std::string outcome = "running";   // "done", "skipped", "stopped"
        std::string reason;
        std::string versionBefore;
        std::string versionAfter;
        std::vector<Phase> phases;
        long long statements = 0;
        long long failed = 0;
        std::string firstFailure;
        std::vector<FailedStatement> failures;
        bool dataLossKnown = false;
        long long lostRows = 0;
        long long lostValues = 0;
        int unknownCounts = 0;
        std::string backupFile;
        std::vector<std::pair<std::string, std::string>> untrustedConstraints;   // table, constraint
    };

    // A new run: everything before is forgotten.
    void start(const std::string& mode, const std::string& server);
    // The texts of the report pass through `mask` as the log's lines do (the password becomes
    // "*****"); set once by the composition root.
    void maskWith(std::function<std::string(const std::string&)> mask);
    // A preview file written by the run.
    void previewFile(const std::string& file);
    void beginDatabase(const std::string& name);
    void versions(const std::string& before, const std::string& after);
    void dataLoss(long long rows, long long values, int unknownCounts);
    void backupFile(const std::string& file);
    // A constraint switched on without its rows checked (rows violate it): not trusted.
    void untrustedConstraint(const std::string& table, const std::string& constraint);
    void endDatabase(const std::string& outcome, const std::string& reason);
    // Phases and statements count for the database that runs.
    void phaseStarted(const RunPhase& phase) override;
    void phaseEnded(const RunPhase& phase) override;
    void statementEnded(bool ok, const StatementFailure& failure) override;

    bool started() const;
    // Statements that failed in the run, over all its databases and outside them.
    long long failedStatements() const;
    std::string json(const RunEnd& end) const;
    // Writes `vurazavur-run.json` into `folder`. Throws std::system_error when it cannot.
    void write(const std::filesystem::path& folder, const RunEnd& end) const;
    // Removes the file of an earlier run from `folder`: what is there then always tells of
    // this run. Answers the reason when it cannot, empty when it could or there was none.
    static std::string removeEarlier(const std::filesystem::path& folder);
    // The report in `folder` of a start that never ended (killed, or its computer went down):
    // its mode and start time; none when there is no such report.
    struct Unfinished {
        std::string mode;
        std::string started;
    };
    static std::optional<Unfinished> unfinishedEarlier(const std::filesystem::path& folder);

private:
    Database* current();

    mutable std::mutex mutex_;
    bool started_ = false;
    std::string mode_;
    std::string server_;
    std::string startedAt_;
    std::vector<std::string> previewFiles_;
    std::function<std::string(const std::string&)> mask_;
    std::vector<Database> databases_;
    // Failed statements of the run outside any database's reinstallation (its preparation, its end).
    std::vector<FailedStatement> outsideDatabases_;
};

}  // namespace vz
