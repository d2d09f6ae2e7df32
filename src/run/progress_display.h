#pragma once
#include <string>

#include "run/run_observer.h"

namespace vz {

class RunPage;

// What the window shows of a run: the run page's bar follows its position, the status line its
// status texts.
class ProgressDisplay : public RunObserver {
public:
    explicit ProgressDisplay(RunPage& page) : page_(page) {}
    void progressed(int position) override;
    void statusShown(const std::string& text) override;

private:
    RunPage& page_;
};

}  // namespace vz
