#pragma once
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/recorded_views.h"
#include "support/ui_call_queue.h"
#include "support/ui_port.h"

namespace vz::test {

// A Ui that records every message, question and control state, and answers questions from a
// queue (Yes when the queue is empty, and the unexpected question is recorded).
class ScriptedUi : public Ui {
public:
    struct Message {
        std::string caption, text;
        MessageKind kind = MessageKind::information;
    };

    explicit ScriptedUi(UiCallQueue* queue = nullptr) : queue_(queue) {}
    void setQueue(UiCallQueue* queue) { queue_ = queue; }

    using Ui::showMessage;
    void showMessage(const std::string& caption, const std::string& text, MessageKind kind) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    bool showMessageFor(const std::string& caption, const std::string& text, int seconds, MessageKind kind) override;
    std::optional<bool> askYesNoFor(const std::string& caption, const std::string& text, int seconds) override;
    void showPage(const std::string& page) override;
    std::string currentPage() const override { return page_; }
    Cursor setCursor(Cursor cursor) override;
    void processEvents() override;

    void setText(const std::string& control, const std::string& text) override { texts_[control] = text; }
    std::string text(const std::string& control) const override;
    void setVisible(const std::string& control, bool visible) override { visible_[control] = visible; }
    bool isVisible(const std::string& control) const override;
    void setEnabled(const std::string& control, bool enabled) override { enabled_[control] = enabled; }
    bool isEnabled(const std::string& control) const override;
    void setChecked(const std::string& control, bool checked) override { checked_[control] = checked; }
    bool isChecked(const std::string& control) const override;
    void setReadOnly(const std::string& control, bool readOnly) override { readOnly_[control] = readOnly; }
    bool isReadOnly(const std::string& control) const override;
    void setAlert(const std::string& control, bool alert) override { alerts[control] = alert; }
    void setBrowseRoot(const std::string& control, const std::string& folder) override { browseRoots[control] = folder; }
    void setValue(const std::string& control, int value) override;
    int value(const std::string& control) const override;
    void setItems(const std::string& control, const std::vector<std::string>& items) override;
    std::vector<std::string> items(const std::string& control) const override;
    void setSelected(const std::string& control, int index, bool selected) override;
    std::vector<int> selectedIndexes(const std::string& control) const override;
    bool seenOnScreen() const override { return seen; }
    PageViews pageViews() override { return views.views(); }
    // What the core showed on the window's pages.
    RecordedViews views;
    void debugLine(const std::string& line) override { debugLines.push_back(line); }
    void closeMainWindow() override { closed = true; }
    void post(const std::string& what, std::function<void()> call) override {
        postedNames.push_back(what);
        posted.push_back(std::move(call));
    }
    void layOverProgressBar(const std::string& bar, const std::string& label, const std::string& control) override {
        overlays.push_back({bar, label, control});
    }
    void bindAction(const std::string& control, const std::string& action) override { actions_[control] = action; }
    std::string boundAction(const std::string& control) const override;
    void setGridRows(const std::string& control, const std::vector<std::string>& columns,
                     const std::vector<std::vector<std::string>>& rows) override;
    std::vector<std::vector<std::string>> selectedGridRows(const std::string& control) const override;
    void showLogViewer(const std::string& text) override { logViewerTexts.push_back(text); }
    struct Report {
        std::string title;
        std::string html;
        std::string savedAs;
    };
    void showReport(const std::string& title, const std::string& html, const std::string& savedAs) override {
        reports.push_back({title, html, savedAs});
    }
    std::vector<Report> reports;
    bool askDatabaseName(std::string& name) override;
    void createDownloadWindow(std::function<void()> stopClicked) override;
    void releaseDownloadWindow() override;
    void processEventsWhile(const std::function<bool()>& busy) override;

    // Runs the posted calls (as the window's event loop would), including calls they post.
    int runPosted();
    // Selects grid rows by their index in the rows last given, in this order.
    void selectGridRows(const std::string& control, std::vector<int> rows) { gridSelection_[control] = std::move(rows); }
    std::vector<std::string> gridColumns(const std::string& control) const;
    std::vector<std::vector<std::string>> gridRows(const std::string& control) const;

    // Script and record.
    std::deque<bool> answers;                 // answers to the next questions
    std::vector<Message> messages;
    std::vector<Message> questions;
    // Boxes of the unattended modes: their time-outs, and whether they are left to close themselves
    // (a box that waits for ever still counts as answered).
    std::vector<int> boxTimeouts;
    bool nobodyAnswers = false;
    // Whether anybody can see the screen (false: the offscreen platform, an invisible window station).
    bool seen = true;
    std::vector<std::string> pages;           // every page shown, in order
    std::vector<std::string> debugLines;
    std::map<std::string, std::vector<int>> valueHistory;  // every value given to a control
    std::map<std::string, std::string> browseRoots;        // folder-path box -> browse root
    std::map<std::string, bool> alerts;                    // label -> shown in the warning colour
    int processEventsCalls = 0;
    bool closed = false;
    Cursor cursor = Cursor::Default;
    std::vector<std::function<void()>> posted;
    std::vector<std::string> postedNames;   // every call's name, in the order posted
    struct Overlay { std::string bar, label, control; };
    std::vector<Overlay> overlays;
    std::vector<std::string> logViewerTexts;
    std::deque<std::optional<std::string>> databaseNames;   // answers of askDatabaseName; nullopt: cancel
    std::vector<std::string> databaseNamesAsked;
    // The download window: its "Přerušit" while it exists, how often one was created and
    // released, and what the operator does while its events flow (asked on every round).
    std::function<void()> downloadStop;
    int downloadWindowsCreated = 0;
    int downloadWindowsReleased = 0;
    std::function<void()> whileWaiting;
    // Runs while a question is open, before it is answered.
    std::function<void()> whileAsking;

private:
    UiCallQueue* queue_;
    std::string page_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, bool> visible_, enabled_, checked_, readOnly_;
    std::map<std::string, int> values_;
    std::map<std::string, std::vector<std::string>> items_;
    std::map<std::string, std::set<int>> selected_;
    std::map<std::string, std::string> actions_;
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::vector<std::string>>>> grids_;
    std::map<std::string, std::vector<int>> gridSelection_;
};

}  // namespace vz::test
