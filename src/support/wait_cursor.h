#pragma once
#include "support/ui_port.h"

namespace vz {

// Shows the wait cursor for a scope and puts the default cursor back when the scope ends, on
// every way out. `release` puts it back early, before a message the operator must read.
class WaitCursor {
public:
    explicit WaitCursor(Ui& ui) : ui_(&ui) { ui_->setCursor(Ui::Cursor::Wait); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void release() {
        if (ui_) ui_->setCursor(Ui::Cursor::Default);
        ui_ = nullptr;
    }

private:
    Ui* ui_;
};

}  // namespace vz
