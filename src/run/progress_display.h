#pragma once
#include <string>

#include "run/run_observer.h"

namespace vz {

class Ui;

// What the window shows of a run: the progress bar `Prg` follows its position, the status line
// `L_Hlaseni` its status texts.
class ProgressDisplay : public RunObserver {
public:
    explicit ProgressDisplay(Ui& ui) : ui_(ui) {}
    void progressed(int position) override;
    void statusShown(const std::string& text) override;

private:
    Ui& ui_;
};

}  // namespace vz
