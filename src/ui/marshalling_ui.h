#pragma once
#include <atomic>
#include <optional>
#include <set>
#include <string>
#include "support/ui_port.h"
#include "ui/window_views.h"

namespace vz::ui {

class MainWindow;
class EngineOperations;

// The Ui that core holds: every call reaches the Qt window on the window's thread. On that
// thread a call goes straight to the window; on the engine thread it is queued to the window's
// thread and waits for it (for questions and dialogs the answer, for the rest the order).
// No Qt object is touched from another thread.
// The engine thread does not wait for what only shows (texts of labels, progress bars, the
// cursor): each such call is a round trip between the threads, and a run makes hundreds of them.
// Those calls keep their order with every other call, which is queued behind them.
class MarshallingUi : public Ui {
public:
    // On the window's thread, once the window has built its controls.
    explicit MarshallingUi(MainWindow& window);

    // Where posted calls run: on the engine thread as operations. Without it they run on the
    // window's thread.
    void setOperations(EngineOperations* operations) { operations_ = operations; }

    using Ui::showMessage;
    void showMessage(const std::string& caption, const std::string& text, MessageKind kind) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    bool showMessageFor(const std::string& caption, const std::string& text, int seconds, MessageKind kind) override;
    std::optional<bool> askYesNoFor(const std::string& caption, const std::string& text, int seconds) override;
    void showPage(const std::string& page) override;
    std::string currentPage() const override;
    Cursor setCursor(Cursor cursor) override;
    // On the engine thread: serves the workers' queued calls (the window's call queue) only; the
    // window's thread runs its
    // own event loop meanwhile, so there is nothing to pump.
    void processEvents() override;
    void setText(const std::string& control, const std::string& text) override;
    std::string text(const std::string& control) const override;
    void setVisible(const std::string& control, bool visible) override;
    bool isVisible(const std::string& control) const override;
    void setEnabled(const std::string& control, bool enabled) override;
    bool isEnabled(const std::string& control) const override;
    void setChecked(const std::string& control, bool checked) override;
    bool isChecked(const std::string& control) const override;
    void setReadOnly(const std::string& control, bool readOnly) override;
    bool isReadOnly(const std::string& control) const override;
    void setAlert(const std::string& control, bool alert) override;
    void setBrowseRoot(const std::string& control, const std::string& folder) override;
    void setValue(const std::string& control, int value) override;
    int value(const std::string& control) const override;
    void setItems(const std::string& control, const std::vector<std::string>& items) override;
    std::vector<std::string> items(const std::string& control) const override;
    void setSelected(const std::string& control, int index, bool selected) override;
    std::vector<int> selectedIndexes(const std::string& control) const override;
    bool seenOnScreen() const override;
    PageViews pageViews() override { return views_.views(); }
    void debugLine(const std::string& line) override;
    void closeMainWindow() override;
    void post(const std::string& what, std::function<void()> call) override;
    void layOverProgressBar(const std::string& bar, const std::string& label, const std::string& control) override;
    void bindAction(const std::string& control, const std::string& action) override;
    std::string boundAction(const std::string& control) const override;
    void setGridRows(const std::string& control, const std::vector<std::string>& columns,
                     const std::vector<std::vector<std::string>>& rows) override;
    std::vector<std::vector<std::string>> selectedGridRows(const std::string& control) const override;
    void showLogViewer(const std::string& text) override;
    void showReport(const std::string& title, const std::string& html, const std::string& savedAs) override;
    bool askDatabaseName(std::string& name) override;
    void createDownloadWindow(std::function<void()> stopClicked) override;
    void releaseDownloadWindow() override;
    // On the engine thread: asks `busy` while serving the workers' queued calls.
    void processEventsWhile(const std::function<bool()>& busy) override;

private:
    bool onWindowThread() const;

    MainWindow& window_;
    EngineOperations* operations_ = nullptr;
    // The labels and progress bars of the window: setting them starts no handler.
    std::set<std::string> displayOnly_;
    // The cursor as set last through this Ui; the engine thread answers the previous one from it.
    std::atomic<Cursor> cursor_{Cursor::Default};
    // The pages over this Ui, so that their calls reach the window's thread too.
    WindowViews views_{*this};
};

}  // namespace vz::ui
