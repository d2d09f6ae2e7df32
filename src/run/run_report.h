#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "run/run_observer.h"

namespace vz {

// What one reinstallation run did, for the orchestrators that reinstall many servers: written as
// `vurazavur-run.json` beside the log when the run ends, so that nobody has to parse the log.
// It observes the run: the phases by their names, the statement counts from the statements run
// for their effect; both may arrive from the engine's threads.
class RunReport : public RunObserver {
public:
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
        bool dataLossKnown = false;
        long long lostRows = 0;
        long long lostValues = 0;
        int unknownCounts = 0;
        std::string backupFile;
    };

    // A new run: everything before is forgotten.
    void start(const std::string& mode, const std::string& server);
    void beginDatabase(const std::string& name);
    void versions(const std::string& before, const std::string& after);
    void dataLoss(long long rows, long long values, int unknownCounts);
    void backupFile(const std::string& file);
    void endDatabase(const std::string& outcome, const std::string& reason);
    // Phases and statements count for the database that runs.
    void phaseStarted(const RunPhase& phase) override;
    void phaseEnded(const RunPhase& phase) override;
    void statementEnded(bool ok, const std::string& failure) override;

    bool started() const;
    std::string json(int exitStatus) const;
    // Writes `vurazavur-run.json` into `folder`. Throws std::system_error when it cannot.
    void write(const std::filesystem::path& folder, int exitStatus) const;

private:
    Database* current();

    mutable std::mutex mutex_;
    bool started_ = false;
    std::string mode_;
    std::string server_;
    std::string startedAt_;
    std::vector<Database> databases_;
};

}  // namespace vz
