#pragma once
#include <exception>
#include <functional>

#include "run/outcome.h"

namespace vz {

class Log;
class Ui;
class Operator;

// An error that escaped a step stops the run, the same way wherever it is caught: `cleanUp` puts
// back what the step left half done, the cursor returns to the default one and the operator reads
// the text, which the box logs. A clean-up that fails logs the text before its own failure goes on.
// A lost connection stops the run at once, without the clean-up, whose statements would go to a
// server that can no longer be reached: its reason says so and names the statement it happened at.
class RunStop {
public:
    RunStop(Log& log, Ui& ui, Operator& person) : log_(log), ui_(ui), person_(person) {}

    Outcome operator()(const std::exception& error, const std::function<void()>& cleanUp = {}) const;

    // "spojení se serverem bylo přerušeno" with the statement's first line.
    static std::string connectionLostReason(const std::string& statement);

private:
    Log& log_;
    Ui& ui_;
    Operator& person_;
};

}  // namespace vz
