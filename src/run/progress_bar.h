#pragma once

#include "run/run_observer.h"

namespace vz {

class Ui;

// The progress bar `Prg` follows the run's position.
class ProgressBar : public RunObserver {
public:
    explicit ProgressBar(Ui& ui) : ui_(ui) {}
    void progressed(int position) override;

private:
    Ui& ui_;
};

}  // namespace vz
