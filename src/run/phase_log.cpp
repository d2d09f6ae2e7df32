#include "run/phase_log.h"

#include "support/log.h"

namespace vz {

void PhaseLog::phaseStarted(const RunPhase& phase) { log_._log("Z-" + phase.name(), "0"); }

void PhaseLog::phaseEnded(const RunPhase& phase) { log_._log(std::string(1, phase.endMark()) + "-" + phase.name(), "0"); }

}  // namespace vz
