#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/ui_port.h"

namespace vz {

class Log;
struct Settings;

// The window as core sees it. Every message box and question of every mode goes to the log
// once, here, before it is shown ("Zpráva"/"Dotaz" with its caption and text, then the answer);
// its caller does not log its text again, and the log masks the run's secrets in it. While
// `unattended` answers true (a run that a scheduler or the service started), a box also closes
// itself when nobody answers it within `SQL`/`AUTOZPRAVA` seconds, so that such a run always
// ends and its log tells why; a question that closed itself counts as No. When nobody can see
// the screen, or `AUTOZPRAVA` is 0, such a box is logged and answered at once as its time-out
// would answer it: it never waits for nobody. The debug window's
// lines (a log that cannot be written) then go to standard error, where the scheduler that
// started the run reads them. Everything else goes to the window unchanged.
class UnattendedUi : public Ui {
public:
    UnattendedUi(Ui& window, Log& log, const Settings& settings, std::function<bool()> unattended)
        : window_(window), log_(log), settings_(settings), unattended_(std::move(unattended)) {}
    UnattendedUi(const UnattendedUi&) = delete;
    UnattendedUi& operator=(const UnattendedUi&) = delete;

    using Ui::showMessage;
    void showMessage(const std::string& caption, const std::string& text, MessageKind kind) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    bool showMessageFor(const std::string& caption, const std::string& text, int seconds, MessageKind kind) override;
    std::optional<bool> askYesNoFor(const std::string& caption, const std::string& text, int seconds) override;
    // The line a shown message leaves in the log; the window writes it for the boxes it shows by
    // itself, so that every box of every mode is logged once, in one form.
    void logMessage(const std::string& caption, const std::string& text);

    bool seenOnScreen() const override { return window_.seenOnScreen(); }
    PageViews pageViews() override { return window_.pageViews(); }
    void showPage(const std::string& page) override { window_.showPage(page); }
    std::string currentPage() const override { return window_.currentPage(); }
    Cursor setCursor(Cursor cursor) override { return window_.setCursor(cursor); }
    void processEvents() override { window_.processEvents(); }
    void setText(const std::string& control, const std::string& text) override { window_.setText(control, text); }
    std::string text(const std::string& control) const override { return window_.text(control); }
    void setVisible(const std::string& control, bool visible) override { window_.setVisible(control, visible); }
    bool isVisible(const std::string& control) const override { return window_.isVisible(control); }
    void setEnabled(const std::string& control, bool enabled) override { window_.setEnabled(control, enabled); }
    bool isEnabled(const std::string& control) const override { return window_.isEnabled(control); }
    void setChecked(const std::string& control, bool checked) override { window_.setChecked(control, checked); }
    bool isChecked(const std::string& control) const override { return window_.isChecked(control); }
    void setReadOnly(const std::string& control, bool readOnly) override { window_.setReadOnly(control, readOnly); }
    bool isReadOnly(const std::string& control) const override { return window_.isReadOnly(control); }
    void setAlert(const std::string& control, bool alert) override { window_.setAlert(control, alert); }
    void setBrowseRoot(const std::string& control, const std::string& folder) override {
        window_.setBrowseRoot(control, folder);
    }
    void setValue(const std::string& control, int value) override { window_.setValue(control, value); }
    int value(const std::string& control) const override { return window_.value(control); }
    void setItems(const std::string& control, const std::vector<std::string>& items) override {
        window_.setItems(control, items);
    }
    std::vector<std::string> items(const std::string& control) const override { return window_.items(control); }
    void setSelected(const std::string& control, int index, bool selected) override {
        window_.setSelected(control, index, selected);
    }
    std::vector<int> selectedIndexes(const std::string& control) const override {
        return window_.selectedIndexes(control);
    }
    void debugLine(const std::string& line) override;
    void closeMainWindow() override { window_.closeMainWindow(); }
    void post(const std::string& what, std::function<void()> call) override { window_.post(what, std::move(call)); }
    void layOverProgressBar(const std::string& bar, const std::string& label, const std::string& control) override {
        window_.layOverProgressBar(bar, label, control);
    }
    void bindAction(const std::string& control, const std::string& action) override {
        window_.bindAction(control, action);
    }
    std::string boundAction(const std::string& control) const override { return window_.boundAction(control); }
    void setGridRows(const std::string& control, const std::vector<std::string>& columns,
                     const std::vector<std::vector<std::string>>& rows) override {
        window_.setGridRows(control, columns, rows);
    }
    std::vector<std::vector<std::string>> selectedGridRows(const std::string& control) const override {
        return window_.selectedGridRows(control);
    }
    void showLogViewer(const std::string& text) override { window_.showLogViewer(text); }
    void showReport(const std::string& title, const std::string& html, const std::string& savedAs) override {
        window_.showReport(title, html, savedAs);
    }
    bool askDatabaseName(std::string& name) override { return window_.askDatabaseName(name); }
    void createDownloadWindow(std::function<void()> stopClicked) override {
        window_.createDownloadWindow(std::move(stopClicked));
    }
    void releaseDownloadWindow() override { window_.releaseDownloadWindow(); }
    void processEventsWhile(const std::function<bool()>& busy) override { window_.processEventsWhile(busy); }

private:
    // Why a box of an unattended run is answered without being shown; empty when it is shown.
    std::string whyAnsweredAtOnce(int seconds) const;
    void logQuestion(const std::string& caption, const std::string& text);
    void logAnswer(bool yes);

    Ui& window_;
    Log& log_;
    const Settings& settings_;
    std::function<bool()> unattended_;
};

}  // namespace vz
