#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/page_views.h"

namespace vz {

// Caption of the plain message boxes: the application's title.
inline constexpr char kApplicationTitle[] = "Instalace databáze";

// What core asks of the window. The Qt implementation finds controls by objectName, which is
// the control's given name ("L_level", "B_ZmenaLevel", "dxListBox", "Prg", ...). Tests use a
// scripted implementation that records everything and answers questions from a queue.
// Core calls it from the window's thread and from the engine thread; the program's implementation
// runs every call on the window's thread.
class Ui {
public:
    enum class Cursor { Default, Wait, SqlWait };
    // What a message box tells, which its icon shows: an error reported, a warning (what the
    // operator asked for cannot be done now), or anything else.
    enum class MessageKind { information, warning, error };

    virtual ~Ui() = default;

    // Modal message box with an OK button; returns when the operator has confirmed it.
    virtual void showMessage(const std::string& caption, const std::string& text, MessageKind kind) = 0;
    void showMessage(const std::string& caption, const std::string& text) {
        showMessage(caption, text, MessageKind::information);
    }
    // Modal Yes/No question; true for Yes.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    // The same boxes for runs that nobody may be watching: a box not answered within `seconds`
    // (more than 0) closes itself. Answers false, or no answer, when it closed itself.
    virtual bool showMessageFor(const std::string& caption, const std::string& text, int seconds,
                                MessageKind kind) = 0;
    virtual std::optional<bool> askYesNoFor(const std::string& caption, const std::string& text, int seconds) = 0;

    // Whether anybody can see the window's boxes: false on a screen that exists for nobody (the
    // offscreen platform; on Windows a window station that is not visible, as for a task that
    // runs whether the user is logged on or not, or a service).
    virtual bool seenOnScreen() const = 0;

    // The window's pages as the core reaches them (each page's own view).
    virtual PageViews pageViews() = 0;

    // Page of `PageInstal` by its given name ("Tab_Uvod", "Tab_Vyber", ...).
    virtual void showPage(const std::string& page) = 0;
    virtual std::string currentPage() const = 0;

    // Returns the cursor shown before.
    virtual Cursor setCursor(Cursor cursor) = 0;

    // Lets the window repaint and handle input; also serves the workers' queued calls.
    virtual void processEvents() = 0;

    // Controls by given name.
    virtual void setText(const std::string& control, const std::string& text) = 0;
    virtual std::string text(const std::string& control) const = 0;
    virtual void setVisible(const std::string& control, bool visible) = 0;
    virtual bool isVisible(const std::string& control) const = 0;
    virtual void setEnabled(const std::string& control, bool enabled) = 0;
    virtual bool isEnabled(const std::string& control) const = 0;
    virtual void setChecked(const std::string& control, bool checked) = 0;
    virtual bool isChecked(const std::string& control) const = 0;
    // Edit boxes and check boxes that show a value the operator may not change.
    virtual void setReadOnly(const std::string& control, bool readOnly) = 0;
    virtual bool isReadOnly(const std::string& control) const = 0;
    // Labels: shown in the warning colour (red) or in the normal one.
    virtual void setAlert(const std::string& control, bool alert) = 0;
    // Folder-path boxes (`E_CestaSluzba`): the folder the browse dialog starts in.
    virtual void setBrowseRoot(const std::string& control, const std::string& folder) = 0;
    // Progress bars (position), radio groups (item index), list boxes (current item index).
    virtual void setValue(const std::string& control, int value) = 0;
    virtual int value(const std::string& control) const = 0;

    // List boxes (`dxListBox`, `dx_seznam`): items, multi-selection.
    virtual void setItems(const std::string& control, const std::vector<std::string>& items) = 0;
    virtual std::vector<std::string> items(const std::string& control) const = 0;
    virtual void setSelected(const std::string& control, int index, bool selected) = 0;
    virtual std::vector<int> selectedIndexes(const std::string& control) const = 0;

    // The debug window: one line appended, the window shown and kept on top.
    virtual void debugLine(const std::string& line) = 0;

    // Closes the main window, which ends the program.
    virtual void closeMainWindow() = 0;

    // Runs `call` once the current event has been handled and the window is shown (the
    // window message the window posts to itself). `what` names the operation for the operator
    // (Czech, "reinstalace databáze"), who is told what runs when closing the window meanwhile.
    virtual void post(const std::string& what, std::function<void()> call) = 0;

    // Lays `label` and `control` over the progress bar `bar`, filling it (the button covers the
    // bar until it is hidden).
    virtual void layOverProgressBar(const std::string& bar, const std::string& label, const std::string& control) = 0;

    // Binds an action (`Act_Pokracovat`, `Act_ZpetStartzZemo`) to a button: the button takes
    // the action's caption and runs the action when clicked.
    virtual void bindAction(const std::string& control, const std::string& action) = 0;
    virtual std::string boundAction(const std::string& control) const = 0;

    // Grids (`DBG_WHO2`): display only; rows in the given column order. The operator may
    // sort the rows and select several of them.
    virtual void setGridRows(const std::string& control, const std::vector<std::string>& columns,
                             const std::vector<std::vector<std::string>>& rows) = 0;
    // The selected rows (cells in the column order given to setGridRows), in selection order.
    virtual std::vector<std::vector<std::string>> selectedGridRows(const std::string& control) const = 0;

    // The log viewer `TFrm_log`: shows the text modally.
    virtual void showLogViewer(const std::string& text) = 0;

    // A report in a window of its own, which the operator can read, search and save; `savedAs`
    // names the file it was already written to (empty: none). Returns at once.
    virtual void showReport(const std::string& title, const std::string& html, const std::string& savedAs) = 0;

    // The database-name dialog `TFrm_databaze` with `E_databaze` filled with `name`; true when
    // it was left with "OK", and `name` then holds the text typed.
    virtual bool askDatabaseName(std::string& name) = 0;

    // The download window `TFrm_http`, created hidden with the main window as owner; what it
    // shows goes through the page views' `DownloadView`. Its button "Přerušit" runs `stopClicked`.
    virtual void createDownloadWindow(std::function<void()> stopClicked) = 0;
    virtual void releaseDownloadWindow() = 0;
    // Keeps the window's events flowing until `busy` answers false; `busy` is asked every few
    // tens of milliseconds (while a transfer runs on a thread of its own).
    virtual void processEventsWhile(const std::function<bool()>& busy) = 0;
};

}  // namespace vz
