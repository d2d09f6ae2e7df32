#include "run/ui_operator.h"

#include "support/ui_port.h"

namespace vz {

void UiOperator::tell(const std::string& caption, const std::string& text) { ui_.showMessage(caption, text); }

void UiOperator::tellError(const std::string& caption, const std::string& text) {
    ui_.showMessage(caption, text, Ui::MessageKind::error);
}

bool UiOperator::ask(const std::string& caption, const std::string& text) { return ui_.askYesNo(caption, text); }

}  // namespace vz
