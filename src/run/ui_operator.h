#pragma once
#include "run/operator.h"

namespace vz {

class Ui;

// The operator through the window's message boxes. Given the window as core sees it
// (`UnattendedUi`), the unattended modes log each box and let it close itself.
class UiOperator : public Operator {
public:
    explicit UiOperator(Ui& ui) : ui_(ui) {}

    void tell(const std::string& caption, const std::string& text) override;
    void tellError(const std::string& caption, const std::string& text) override;
    bool ask(const std::string& caption, const std::string& text) override;

private:
    Ui& ui_;
};

}  // namespace vz
