#pragma once
#include <QMainWindow>
#include <functional>
#include <memory>

#include "support/ui_port.h"

class QMessageBox;
class QStackedWidget;

namespace vz {
class UiCallQueue;
}

namespace vz::ui {

class DebugWindow;
class HttpWindow;
class WindowViews;

// The main window `TFrm_srvMain`: the left panel with the computer and server information and
// the page control `PageInstal` whose tabs are hidden. It is the Qt implementation of the Ui
// port: core reaches every control by its given name (the widget's objectName).
class MainWindow : public QMainWindow, public Ui {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The queue of the workers' calls, served in processEvents().
    void setCallQueue(UiCallQueue* calls) { calls_ = calls; }
    UiCallQueue* callQueue() const { return calls_; }
    QStackedWidget* pages() const { return pages_; }

    // Held while an operation runs on the engine thread: the controls that would start another
    // one, or change what the running one will do (the side panel's options, the database
    // lists), are disabled, and the operator cannot close the window. What core sets for those
    // controls meanwhile is kept and shown when the hold ends, on every way out.
    class OperationHold {
    public:
        explicit OperationHold(MainWindow& window);
        ~OperationHold();
        OperationHold(const OperationHold&) = delete;
        OperationHold& operator=(const OperationHold&) = delete;

    private:
        MainWindow& window_;
    };
    bool operationRunning() const { return operationRunning_; }
    // What the running operation is, as the operator is told when closing the window meanwhile.
    void setRunningOperation(const std::string& what) { runningOperation_ = what; }

    // The boxes the window shows by itself (a refused close, a failure that escaped a handler, a
    // report that cannot be saved) are logged through `log` first, as core's boxes are.
    using BoxLog = std::function<void(const std::string& caption, const std::string& text)>;
    void logOwnBoxesWith(BoxLog log) { logOwnBox_ = std::move(log); }
    void showOwnMessage(const std::string& caption, const std::string& text, MessageKind kind);

    // ---- Ui
    using Ui::showMessage;
    void showMessage(const std::string& caption, const std::string& text, MessageKind kind) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    bool showMessageFor(const std::string& caption, const std::string& text, int seconds, MessageKind kind) override;
    std::optional<bool> askYesNoFor(const std::string& caption, const std::string& text, int seconds) override;
    void showPage(const std::string& page) override;
    std::string currentPage() const override;
    Cursor setCursor(Cursor cursor) override;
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
    PageViews pageViews() override;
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
    void processEventsWhile(const std::function<bool()>& busy) override;

    // Whether the program closed the window to end itself (an unattended run at its end); from
    // then on the window's thread runs no event loop of the program's own.
    bool endedByProgram() const { return endedByProgram_; }

    // Puts the shown window inside the available area of its screen, centred, and makes it
    // smaller than its wanted size where that area is smaller (its content then scrolls).
    void fitToScreen();

    // The debug window, once it has been used.
    DebugWindow* debugWindow() const { return debug_.get(); }

signals:
    void activated();   // the window became the active window (also the first show)
    void closing();     // the window closes; refused only while an operation runs
    // The program closed the window to end itself: emitted on the window's thread, right after
    // the close, whatever other windows are still open and whether or not an event loop runs.
    void programEnded();
    void pageEntered(const QString& page);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Puts the keyboard on the current page when the focused control went away under it.
    void keepKeyboardOnPage();
    QWidget* control(const std::string& name) const;
    // Gives a message box the icon of its kind.
    static void prepareMessageBox(QMessageBox& box, MessageKind kind);
    void holdControls(bool held);
    static bool heldDuringOperation(const QWidget* w);

    static constexpr int kWantedWidth = 980;
    static constexpr int kWantedHeight = 660;

    QStackedWidget* pages_;
    UiCallQueue* calls_ = nullptr;
    std::unique_ptr<DebugWindow> debug_;
    HttpWindow* http_ = nullptr;   // owned by this window while it exists
    Cursor cursor_ = Cursor::Default;
    bool operationRunning_ = false;
    std::string runningOperation_;
    bool closingByProgram_ = false;
    bool endedByProgram_ = false;
    BoxLog logOwnBox_;
    std::unique_ptr<WindowViews> views_;
};

}  // namespace vz::ui
