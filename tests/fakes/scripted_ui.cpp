#include "fakes/scripted_ui.h"

namespace vz::test {

void ScriptedUi::showMessage(const std::string& caption, const std::string& text) {
    messages.push_back({caption, text});
}

bool ScriptedUi::askYesNo(const std::string& caption, const std::string& text) {
    questions.push_back({caption, text});
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedUi::showPage(const std::string& page) {
    page_ = page;
    pages.push_back(page);
}

Ui::Cursor ScriptedUi::setCursor(Cursor c) {
    const Cursor before = cursor;
    cursor = c;
    return before;
}

void ScriptedUi::processEvents() {
    ++processEventsCalls;
    if (queue_) queue_->drain();
}

std::string ScriptedUi::text(const std::string& control) const {
    const auto it = texts_.find(control);
    return it == texts_.end() ? std::string() : it->second;
}

bool ScriptedUi::isVisible(const std::string& control) const {
    const auto it = visible_.find(control);
    return it == visible_.end() ? true : it->second;
}

bool ScriptedUi::isEnabled(const std::string& control) const {
    const auto it = enabled_.find(control);
    return it == enabled_.end() ? true : it->second;
}

bool ScriptedUi::isChecked(const std::string& control) const {
    const auto it = checked_.find(control);
    return it != checked_.end() && it->second;
}

bool ScriptedUi::isReadOnly(const std::string& control) const {
    const auto it = readOnly_.find(control);
    return it != readOnly_.end() && it->second;
}

void ScriptedUi::setValue(const std::string& control, int v) {
    values_[control] = v;
    valueHistory[control].push_back(v);
}

int ScriptedUi::value(const std::string& control) const {
    const auto it = values_.find(control);
    return it == values_.end() ? 0 : it->second;
}

void ScriptedUi::setItems(const std::string& control, const std::vector<std::string>& list) {
    items_[control] = list;
    selected_[control].clear();
}

std::vector<std::string> ScriptedUi::items(const std::string& control) const {
    const auto it = items_.find(control);
    return it == items_.end() ? std::vector<std::string>{} : it->second;
}

void ScriptedUi::setSelected(const std::string& control, int index, bool selected) {
    if (selected)
        selected_[control].insert(index);
    else
        selected_[control].erase(index);
}

std::vector<int> ScriptedUi::selectedIndexes(const std::string& control) const {
    const auto it = selected_.find(control);
    return it == selected_.end() ? std::vector<int>{} : std::vector<int>(it->second.begin(), it->second.end());
}

}  // namespace vz::test
