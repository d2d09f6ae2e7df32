#pragma once
#include "support/run_page.h"

namespace vz {

// What the operator chose on the pages, kept by the core: the window shows it and reports each
// change; nothing reads a control back.
class Selection {
public:
    explicit Selection(RunPage& runPage) : runPage_(runPage) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    ErrorMode errorMode() const { return errorMode_; }
    // The core sets the error mode, and the run's page shows it.
    void setErrorMode(ErrorMode mode);
    // The operator chose it on the run's page, which shows it already.
    void takeErrorMode(ErrorMode mode) { errorMode_ = mode; }

private:
    RunPage& runPage_;
    ErrorMode errorMode_ = ErrorMode::boxes;
};

}  // namespace vz
