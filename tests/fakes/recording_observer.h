#pragma once
#include <string>
#include <utility>
#include <vector>

#include "run/run_observer.h"

namespace vz::test {

// Keeps what a run told, in order: add it with `Progress::observe`.
class RecordingObserver : public RunObserver {
public:
    struct PhaseEvent {
        bool started;
        RunPhase phase;
        bool operator==(const PhaseEvent&) const = default;
    };

    void phaseStarted(const RunPhase& phase) override { phases.push_back({true, phase}); }
    void phaseEnded(const RunPhase& phase) override { phases.push_back({false, phase}); }
    void progressed(int position) override { positions.push_back(position); }
    void statusShown(const std::string& text) override { statuses.push_back(text); }
    void statementEnded(bool ok, const StatementFailure& failure) override { statements.emplace_back(ok, failure.text); }

    std::vector<PhaseEvent> phases;
    std::vector<int> positions;
    std::vector<std::string> statuses;
    std::vector<std::pair<bool, std::string>> statements;
};

}  // namespace vz::test
