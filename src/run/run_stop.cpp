#include "run/run_stop.h"

#include <string>

#include "run/operator.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

Outcome RunStop::operator()(const std::exception& error, const std::function<void()>& cleanUp) const {
    const std::string reason = error.what();
    try {
        if (cleanUp) cleanUp();
    } catch (...) {
        // The box that would have told it is never shown.
        log_.line(reason);
        throw;
    }
    ui_.setCursor(Ui::Cursor::Default);
    person_.tellError(kApplicationTitle, reason);
    return Outcome::stopped(Outcome::Cause::Error, reason);
}

}  // namespace vz
