#pragma once

#include "run/run_observer.h"

namespace vz {

class Log;

// The phases in the log: "Z-" + the phase's name when it starts, "K-" + its name when it ends.
class PhaseLog : public RunObserver {
public:
    explicit PhaseLog(Log& log) : log_(log) {}
    void phaseStarted(const RunPhase& phase) override;
    void phaseEnded(const RunPhase& phase) override;

private:
    Log& log_;
};

}  // namespace vz
