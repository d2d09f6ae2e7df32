#include "run/run_mode.h"

namespace vz {

void CurrentRunMode::zemoStartLoggedIn() {
    if (is(RunMode::zemoStart)) takenOverAsAuto_ = true;
}

bool CurrentRunMode::behavesAsAutoStart() const {
    return is(RunMode::autoStart) || is(RunMode::preview) || takenOverAsAuto_;
}

bool CurrentRunMode::boxesCloseThemselves() const {
    return behavesAsAutoStart() || startedByApplication() || is(RunMode::newDatabase);
}

bool CurrentRunMode::logsInSilently() const { return behavesAsAutoStart() || startedByApplication(); }

bool CurrentRunMode::runsWithoutOperator() const { return behavesAsAutoStart() || is(RunMode::sluzbaStart); }

bool CurrentRunMode::startsItself() const {
    // How the program was started decides it: a takeover later in the run makes the next
    // reinstallation unattended, but what starts it is still the operator.
    return is(RunMode::autoStart) || is(RunMode::preview) || is(RunMode::sluzbaStart) || is(RunMode::newDatabase);
}

bool CurrentRunMode::claimSelfStart() {
    if (!startsItself() || selfStartPosted_) return false;
    selfStartPosted_ = true;
    return true;
}

const char* CurrentRunMode::reportName() const {
    if (is(RunMode::sluzbaStart)) return "/SLUZBASTART";
    if (is(RunMode::zemoStart)) return "/ZEMOSTART";
    if (is(RunMode::newDatabase)) return "/NOVADATABAZE";
    if (is(RunMode::preview)) return "/NAHLED";
    if (behavesAsAutoStart()) return "/AUTO";
    return "interaktivní";
}

}  // namespace vz
