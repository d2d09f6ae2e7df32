#include "run/run_stop.h"

#include <string>

#include "db/errors.h"
#include "run/operator.h"
#include "support/log.h"
#include "support/statement_runner.h"
#include "support/ui_port.h"

namespace vz {

std::string RunStop::connectionLostReason(const std::string& statement) {
    const std::string line = statementFirstLine(statement);
    return "spojení se serverem bylo přerušeno" + (line.empty() ? std::string() : ": " + line);
}

Outcome RunStop::operator()(const std::exception& error, const std::function<void()>& cleanUp) const {
    if (const auto* lost = dynamic_cast<const db::ConnectionLostError*>(&error)) {
        const std::string reason = connectionLostReason(lost->statement());
        ui_.setCursor(Ui::Cursor::Default);
        person_.tellError(kApplicationTitle, reason);
        return Outcome::stopped(Outcome::Cause::ConnectionLost, reason);
    }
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
