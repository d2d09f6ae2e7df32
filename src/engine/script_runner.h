#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/script_batches.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class UiCallQueue;
namespace db { class ConnectionFactory; }
class SqlHelpers;
class StatementRunner;
class Progress;
class CompatibilityLevel;
class WorkerPool;

// Splits scripts into batches and runs them (`parserSQL`, `DosadParametry`), and runs the
// versioned update scripts of one kind (`RunScript`).
class ScriptRunner {
public:
    ScriptRunner(RunState& state, Log& log, Ui& ui, UiCallQueue& calls, db::ConnectionFactory& connections,
                 SqlHelpers& sql, StatementRunner& exec, Progress& progress, CompatibilityLevel& level)
        : state_(state), log_(log), ui_(ui), calls_(calls), connections_(connections), sql_(sql), exec_(exec),
          progress_(progress), level_(level) {}

    // Runs the batches of a script on `ADC_data`, the procedure script (`Vlakna`) up to four at
    // once on worker connections. `posun`: progress positions the script may advance.
    // A batch that failed on a worker because of what another batch does (an object not made
    // yet, a deadlock) runs again on `ADC_data` after the parallel pass. True when a batch
    // failed: on this thread, on a worker for good, or again after the pass.
    bool parserSQL(std::string_view TS, int posun, bool Vlakna);

    // The batch with its markers replaced.
    std::string DosadParametry(const std::string& batch) const;

    // The versioned update scripts of a kind (1 before, 2 after, 3 end) newer than the version
    // recorded in `T09Verze`, moving the bar from `first` to `last`.
    void RunScript(int kind, int first, int last);

    // The statement that replaces the version record of a kind in one transaction.
    static std::string versionRecordStatement(int kind, const std::string& version);

    // What `RunScript` of a kind would run on the database on `ADC_data` at a compatibility
    // level, read without changing anything.
    struct Plan {
        int kind = 0;
        std::string label;
        int recorded = -1;             // version recorded now; -1: unreadable (nothing runs)
        int recordedAfter = -1;        // version recorded when every script succeeds
        std::vector<int> versions;     // scripts that run, in order
        std::vector<int> belowLevel;   // scripts left out: they need a higher level, or follow one that does
    };
    Plan plannedScripts(int kind, int level);
    // A script runs when it needs no level or one the database has.
    static bool runsAtLevel(long long need, int level) { return need == 0 || need <= level; }

private:
    MarkerValues markerValues() const;
    // Replaces the markers of a batch; `shown` receives the text for the log, with the
    // password masked when the batch carries it (empty when it does not).
    static void substitute(std::string& batch, const MarkerValues& markers, std::string& shown);
    // Runs a prepared batch on `ADC_data`; false after a reported failure.
    bool runInline(const std::string& batch, const std::string& shown);
    // After the pool has closed: runs the batches it held one after another on `ADC_data`.
    // True when a worker's batch failed for good or a held one failed again.
    bool runHeldBatches(WorkerPool& pool);
    // Records the version of a kind and reads it back.
    void recordVersion(int kind, const std::string& version);
    // Logs and reports a script that needs a higher level than the database has.
    void reportBelowLevel(const std::string& label, const std::string& version, long long need, int level);

    RunState& state_;
    Log& log_;
    Ui& ui_;
    UiCallQueue& calls_;
    db::ConnectionFactory& connections_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    Progress& progress_;
    CompatibilityLevel& level_;
};

}  // namespace vz
