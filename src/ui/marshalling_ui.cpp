/*
 * Forwards every Ui call that core makes, from any thread, to the MainWindow on the window's own
 * thread. Most calls go through ui::onWindowThread, which hands back the window's answer. Text and
 * values set on display-only controls (labels and progress bars) are instead queued with copies of
 * their arguments through laterOnWindowThread. The cursor keeps its own record so that worker
 * threads can read it back. Work the window queued for a worker (the UiCallQueue) is drained by
 * processEvents and processEventsWhile when they are called off the window's thread.
 */
#include "ui/marshalling_ui.h"

#include <QLabel>
#include <QProgressBar>
#include <chrono>
#include <thread>

#include "support/ui_call_queue.h"
#include "ui/engine_operations.h"
#include "ui/main_window.h"
#include "ui/window_thread.h"

namespace vz::ui {

namespace {
// How long a worker's processEventsWhile waits for queued calls, or sleeps, before it asks busy()
// again.
constexpr std::chrono::milliseconds kBusyPoll{40};
}

// Collects the names of the display-only controls once, at construction. Controls added or renamed
// later are not seen here.
MarshallingUi::MarshallingUi(MainWindow& window) : window_(window) {
    // By the control that the name reaches, as the window looks names up.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty()) continue;
        // When several widgets share a name, the one findChild reaches decides, not the widget w
        // under inspection. Unnamed widgets were skipped above because no call can name them.
        QWidget* reached = window.findChild<QWidget*>(name);
        if (qobject_cast<QLabel*>(reached) || qobject_cast<QProgressBar*>(reached)) displayOnly_.insert(name.toStdString());
    }
}

// Compares the calling thread with the thread the window lives on, not with the application's main
// thread.
bool MarshallingUi::onWindowThread() const { return QThread::currentThread() == window_.thread(); }

void MarshallingUi::showMessage(const std::string& caption, const std::string& text, MessageKind kind) {
    ui::onWindowThread(window_, [&] { window_.showMessage(caption, text, kind); });
}

bool MarshallingUi::askYesNo(const std::string& caption, const std::string& text) {
    return ui::onWindowThread(window_, [&] { return window_.askYesNo(caption, text); });
}

bool MarshallingUi::showMessageFor(const std::string& caption, const std::string& text, int seconds,
                                   MessageKind kind) {
    return ui::onWindowThread(window_, [&] { return window_.showMessageFor(caption, text, seconds, kind); });
}

std::optional<bool> MarshallingUi::askYesNoFor(const std::string& caption, const std::string& text, int seconds) {
    return ui::onWindowThread(window_, [&] { return window_.askYesNoFor(caption, text, seconds); });
}

void MarshallingUi::showPage(const std::string& page) {
    ui::onWindowThread(window_, [&] { window_.showPage(page); });
}

std::string MarshallingUi::currentPage() const {
    return ui::onWindowThread(window_, [&] { return window_.currentPage(); });
}

Ui::Cursor MarshallingUi::setCursor(Cursor cursor) {
    // On the window's thread the window is set at once, and cursor_ is kept in step so later calls
    // from workers compare against it.
    if (onWindowThread()) {
        const Cursor before = window_.setCursor(cursor);
        cursor_ = cursor;
        return before;
    }
    // Off the window's thread the answer is the last cursor requested, not what the window shows.
    // For example, a worker asking for Wait twice from Default posts one change: the first call
    // returns Default, the second returns Wait and posts nothing.
    const Cursor before = cursor_.exchange(cursor);
    if (before != cursor) laterOnWindowThread(window_, [this, cursor] { window_.setCursor(cursor); });
    return before;
}

void MarshallingUi::processEvents() {
    // With no call queue set, a worker's processEvents does nothing.
    if (onWindowThread())
        window_.processEvents();
    else if (UiCallQueue* calls = window_.callQueue())
        calls->drain();
}

void MarshallingUi::setText(const std::string& control, const std::string& text) {
    // Display-only controls are queued with copies of control and text, so the caller does not
    // wait for the window. Every other control is set through onWindowThread.
    if (displayOnly_.count(control))
        laterOnWindowThread(window_, [this, control, text] { window_.setText(control, text); });
    else
        ui::onWindowThread(window_, [&] { window_.setText(control, text); });
}

std::string MarshallingUi::text(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.text(control); });
}

void MarshallingUi::setVisible(const std::string& control, bool visible) {
    ui::onWindowThread(window_, [&] { window_.setVisible(control, visible); });
}

bool MarshallingUi::isVisible(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.isVisible(control); });
}

void MarshallingUi::setEnabled(const std::string& control, bool enabled) {
    ui::onWindowThread(window_, [&] { window_.setEnabled(control, enabled); });
}

bool MarshallingUi::isEnabled(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.isEnabled(control); });
}

void MarshallingUi::setChecked(const std::string& control, bool checked) {
    ui::onWindowThread(window_, [&] { window_.setChecked(control, checked); });
}

bool MarshallingUi::isChecked(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.isChecked(control); });
}

void MarshallingUi::setReadOnly(const std::string& control, bool readOnly) {
    ui::onWindowThread(window_, [&] { window_.setReadOnly(control, readOnly); });
}

bool MarshallingUi::isReadOnly(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.isReadOnly(control); });
}

void MarshallingUi::setAlert(const std::string& control, bool alert) {
    ui::onWindowThread(window_, [&] { window_.setAlert(control, alert); });
}

void MarshallingUi::setBrowseRoot(const std::string& control, const std::string& folder) {
    ui::onWindowThread(window_, [&] { window_.setBrowseRoot(control, folder); });
}

void MarshallingUi::setValue(const std::string& control, int value) {
    if (displayOnly_.count(control))
        laterOnWindowThread(window_, [this, control, value] { window_.setValue(control, value); });
    else
        ui::onWindowThread(window_, [&] { window_.setValue(control, value); });
}

int MarshallingUi::value(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.value(control); });
}

void MarshallingUi::setItems(const std::string& control, const std::vector<std::string>& items) {
    ui::onWindowThread(window_, [&] { window_.setItems(control, items); });
}

std::vector<std::string> MarshallingUi::items(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.items(control); });
}

void MarshallingUi::setSelected(const std::string& control, int index, bool selected) {
    ui::onWindowThread(window_, [&] { window_.setSelected(control, index, selected); });
}

std::vector<int> MarshallingUi::selectedIndexes(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.selectedIndexes(control); });
}

// Read from any thread: the answer is fixed for the process's life.
bool MarshallingUi::seenOnScreen() const { return window_.seenOnScreen(); }

void MarshallingUi::debugLine(const std::string& line) {
    ui::onWindowThread(window_, [&] { window_.debugLine(line); });
}

void MarshallingUi::closeMainWindow() {
    ui::onWindowThread(window_, [&] { window_.closeMainWindow(); });
}

// Without engine operations the call runs as the window's own post.
void MarshallingUi::post(const std::string& what, std::function<void()> call) {
    if (!operations_) {
        window_.post(what, std::move(call));
        return;
    }
    // After the current event of the window, as the window's own post; then on the engine.
    EngineOperations* operations = operations_;
    window_.post(what, [operations, what, call = std::move(call)] { operations->start(what, call); });
}

void MarshallingUi::layOverProgressBar(const std::string& bar, const std::string& label, const std::string& control) {
    ui::onWindowThread(window_, [&] { window_.layOverProgressBar(bar, label, control); });
}

void MarshallingUi::bindAction(const std::string& control, const std::string& action) {
    ui::onWindowThread(window_, [&] { window_.bindAction(control, action); });
}

std::string MarshallingUi::boundAction(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.boundAction(control); });
}

void MarshallingUi::setGridRows(const std::string& control, const std::vector<std::string>& columns,
                                const std::vector<std::vector<std::string>>& rows) {
    ui::onWindowThread(window_, [&] { window_.setGridRows(control, columns, rows); });
}

std::vector<std::vector<std::string>> MarshallingUi::selectedGridRows(const std::string& control) const {
    return ui::onWindowThread(window_, [&] { return window_.selectedGridRows(control); });
}

void MarshallingUi::showLogViewer(const std::string& text) {
    ui::onWindowThread(window_, [&] { window_.showLogViewer(text); });
}

void MarshallingUi::showReport(const std::string& title, const std::string& html, const std::string& savedAs) {
    ui::onWindowThread(window_, [&] { window_.showReport(title, html, savedAs); });
}

bool MarshallingUi::askDatabaseName(std::string& name) {
    // The window edits name through the reference, so the caller's string receives the operator's
    // answer.
    return ui::onWindowThread(window_, [&] { return window_.askDatabaseName(name); });
}

void MarshallingUi::createDownloadWindow(std::function<void()> stopClicked) {
    // The callback is moved into the window's download window, so stopClicked is empty here
    // afterwards.
    ui::onWindowThread(window_, [&] { window_.createDownloadWindow(std::move(stopClicked)); });
}

void MarshallingUi::releaseDownloadWindow() {
    ui::onWindowThread(window_, [&] { window_.releaseDownloadWindow(); });
}

void MarshallingUi::processEventsWhile(const std::function<bool()>& busy) {
    // On the window's thread the window's own loop serves events until busy() turns false.
    if (onWindowThread()) {
        window_.processEventsWhile(busy);
        return;
    }
    UiCallQueue* calls = window_.callQueue();
    // busy() is evaluated on this worker thread, at least once every kBusyPoll of waiting. Queued
    // window calls are drained each round, so a call the window makes to the worker while waiting
    // is still served.
    while (busy()) {
        if (calls) {
            calls->waitForWork(kBusyPoll);
            calls->drain();
        } else {
            // With no queue there is nothing to serve, so the worker only sleeps between checks.
            std::this_thread::sleep_for(kBusyPoll);
        }
    }
}

}  // namespace vz::ui
