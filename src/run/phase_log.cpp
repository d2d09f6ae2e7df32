/*
 * Writes one log line when each phase starts and one when it ends; the end line starts with the
 * phase's own end mark.
 */
#include "run/phase_log.h"

#include "support/log.h"

namespace vz {

void PhaseLog::phaseStarted(const RunPhase& phase) { log_.line("Z-" + phase.name()); }

void PhaseLog::phaseEnded(const RunPhase& phase) { log_.line(std::string(1, phase.endMark()) + "-" + phase.name()); }

}  // namespace vz
