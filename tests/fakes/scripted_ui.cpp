#include "fakes/scripted_ui.h"

#include <chrono>
#include <thread>

namespace vz::test {

void ScriptedUi::showMessage(const std::string& caption, const std::string& text, MessageKind kind) {
    messages.push_back({caption, text, kind});
}

bool ScriptedUi::askYesNo(const std::string& caption, const std::string& text) {
    questions.push_back({caption, text});
    if (whileAsking) whileAsking();
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedUi::showMessageFor(const std::string& caption, const std::string& text, int seconds, MessageKind kind) {
    showMessage(caption, text, kind);
    boxTimeouts.push_back(seconds);
    return !(nobodyAnswers && seconds > 0);
}

std::optional<bool> ScriptedUi::askYesNoFor(const std::string& caption, const std::string& text, int seconds) {
    boxTimeouts.push_back(seconds);
    if (nobodyAnswers && seconds > 0) {
        questions.push_back({caption, text});
        return std::nullopt;
    }
    return askYesNo(caption, text);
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

std::string ScriptedUi::boundAction(const std::string& control) const {
    const auto it = actions_.find(control);
    return it == actions_.end() ? std::string() : it->second;
}

void ScriptedUi::setGridRows(const std::string& control, const std::vector<std::string>& columns,
                             const std::vector<std::vector<std::string>>& rows) {
    grids_[control] = {columns, rows};
    gridSelection_[control].clear();
}

std::vector<std::vector<std::string>> ScriptedUi::selectedGridRows(const std::string& control) const {
    std::vector<std::vector<std::string>> out;
    const auto grid = grids_.find(control);
    const auto selection = gridSelection_.find(control);
    if (grid == grids_.end() || selection == gridSelection_.end()) return out;
    for (const int row : selection->second)
        if (row >= 0 && row < static_cast<int>(grid->second.second.size())) out.push_back(grid->second.second[row]);
    return out;
}

std::vector<std::string> ScriptedUi::gridColumns(const std::string& control) const {
    const auto it = grids_.find(control);
    return it == grids_.end() ? std::vector<std::string>{} : it->second.first;
}

std::vector<std::vector<std::string>> ScriptedUi::gridRows(const std::string& control) const {
    const auto it = grids_.find(control);
    return it == grids_.end() ? std::vector<std::vector<std::string>>{} : it->second.second;
}

bool ScriptedUi::askDatabaseName(std::string& name) {
    databaseNamesAsked.push_back(name);
    if (databaseNames.empty()) return false;
    const auto answer = databaseNames.front();
    databaseNames.pop_front();
    if (!answer) return false;
    name = *answer;
    return true;
}

void ScriptedUi::createDownloadWindow(std::function<void()> stopClicked) {
    ++downloadWindowsCreated;
    downloadStop = std::move(stopClicked);
}

void ScriptedUi::releaseDownloadWindow() {
    ++downloadWindowsReleased;
    downloadStop = nullptr;
}

void ScriptedUi::processEventsWhile(const std::function<bool()>& busy) {
    while (busy()) {
        processEvents();
        if (whileWaiting) whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int ScriptedUi::runPosted() {
    int ran = 0;
    while (!posted.empty()) {
        auto call = std::move(posted.front());
        posted.erase(posted.begin());
        call();
        ++ran;
    }
    return ran;
}

}  // namespace vz::test
