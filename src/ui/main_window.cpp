/*
 * MainWindow is the wizard's window and the surface through which core drives it by name: control
 * resolves an object name, and the generic setters and getters dispatch on the control's Qt type.
 * Pages are cards in a stacked widget, and entering one emits pageEntered with the page's own
 * name. While an OperationHold lives, the listed controls are disabled and their wanted enabled
 * state is kept in the vzEnabled property, so setEnabled and isEnabled act on that remembered
 * state and the release restores the last value set. A close is refused during an operation unless
 * closeMainWindow asked for it.
 */
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "platform/window_station.h"
#include "support/ui_call_queue.h"
#include "ui/database_dialog.h"
#include "ui/debug_window.h"
#include "ui/http_window.h"
#include "ui/log_viewer.h"
#include "ui/report_window.h"
#include "ui/page_builders.h"
#include "ui/widgets.h"
#include "ui/window_placement.h"
#include "ui/window_views.h"

namespace vz::ui {

namespace {

// Conversions between std::string and QString in UTF-8, used for every name and text that comes
// from core.
QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

// The controls held while an operation runs: the buttons whose handlers start an operation,
// change the page or end the program, and the controls that change what an operation will do
// (the side panel's options of the current database and the lists that choose it).
const char* const kHeldControls[] = {
    "B_Instal", "Button5", "B_ZalozNoveDemo", "B_ZalozDemo", "B_ZmenaLevel", "B_InstalSluzby", "B_JenTabulky",
    "B_Nahled", "B_Uprava", "B_Konec", "BitBtn2", "BitBtn1", "Button3", "Button2", "B_UzivPokracovat",
    "B_reinstalace", "B_zpet", "cxButton1", "cxButton2", "B_SeznamUzivatelu", "cxButton4", "B_IstalaceKlienta",
    "B_SQLExpress", "BMSInstall", "Ch_backup", "Ch_InstalSluzba", "E_CestaSluzba", "dxListBox", "dx_seznam"};

// What the operator is told when closing the window while an operation runs.
std::string operationRunningText(const std::string& what) {
    // An empty name stands for an operation started without one; "náhled změn" gives "Probíhá
    // náhled změn, program nyní nelze ukončit." followed by the second line.
    return "Probíhá " + (what.empty() ? std::string("práce programu") : what) +
           ", program nyní nelze ukončit.\nVyčkejte prosím na dokončení.";
}

// The action is owned by owner and is found later by its object name, so the returned pointer may
// be ignored.
QAction* action(QObject* owner, const char* name, const QString& text) {
    auto* a = new QAction(text, owner);
    a->setObjectName(name);
    return a;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), pages_(new QStackedWidget), views_(std::make_unique<WindowViews>(*this)) {
    setObjectName("TFrm_srvMain");
    setWindowTitle(QString::fromUtf8("Instalační program"));
    setStyleSheet(wizardStyleSheet());

    pages_->setObjectName("PageInstal");
    // Each page is wrapped in a card frame; pageEntered and currentPage read the page back as the
    // card's first layout item, so this wrapping must stay as it is.
    for (QWidget* page : {buildTab_Uvod(), buildTab_Vyber(), buildTab_Uzivatele(), buildTab_Krok1(), buildTab_UvodzZemo()}) {
        auto* card = new QFrame;
        card->setObjectName("Page");
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        cardLayout->addWidget(page);
        pages_->addWidget(card);
    }
    connect(pages_, &QStackedWidget::currentChanged, this, [this](int index) {
        // Emits the inner page's name, for example Tab_Uvod, not the card's, which is always Page.
        if (QWidget* card = pages_->widget(index)) emit pageEntered(card->layout()->itemAt(0)->widget()->objectName());
    });

    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildLeftPanel());
    auto* right = new QVBoxLayout;
    right->setContentsMargins(18, 18, 18, 18);
    right->addWidget(pages_);
    row->addLayout(right, 1);
    // On a screen smaller than the window (or at a large scaling) the window shrinks and its
    // content scrolls instead of being cut off.
    auto* scroll = new QScrollArea;
    scroll->setObjectName("WindowScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget the content fills the viewport, and scroll bars appear only once the
    // viewport is smaller than the content's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(central);
    setCentralWidget(scroll);

    // The returned actions are not kept: they live as children of the window, and handlers find
    // them by name.
    action(this, "Act_Pokracovat", QString::fromUtf8("&Pokračovat"));
    action(this, "Act_ZpetStartzZemo", QString::fromUtf8("&Zpět"));
    // The users page's continue button triggers Act_Pokracovat instead of having a handler of its
    // own.
    bindAction("B_UzivPokracovat", "Act_Pokracovat");
    // Ctrl+Tab leaves any control, also one that keeps Tab for itself.
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Tab")), this), &QShortcut::activated, this,
            [this] { focusNextChild(); });
    // Both sequences are registered because Ctrl+Shift+Tab may arrive as Backtab.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { focusPreviousChild(); });
    // This is only the wanted size; fitToScreen later fits it to the screen once the frame is
    // known.
    resize(kWantedWidth, kWantedHeight);
}

MainWindow::~MainWindow() = default;

// Must run once the window has a frame, so that frameGeometry includes the decorations. The
// margins are the frame's thickness on each side: a client at (8,31) inside a frame at (0,0) gives
// left 8 and top 31. placedWithin then fits frame and client within the available area.
void MainWindow::fitToScreen() {
    const QScreen* shownOn = screen();
    if (!shownOn) return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    setGeometry(placedWithin(QSize(kWantedWidth, kWantedHeight), margins, shownOn->availableGeometry()));
}

// Matches by object name only, so a widget with a listed name counts wherever it sits, including
// an owned window.
bool MainWindow::heldDuringOperation(const QWidget* w) {
    for (const char* name : kHeldControls)
        if (w->objectName() == QLatin1String(name)) return true;
    return false;
}

// Holding disables the listed controls and the destructor restores them.
MainWindow::OperationHold::OperationHold(MainWindow& window) : window_(window) { window_.holdControls(true); }

MainWindow::OperationHold::~OperationHold() { window_.holdControls(false); }

void MainWindow::holdControls(bool held) {
    // Repeating the current state does nothing, so the saved vzEnabled values are never
    // overwritten by the already disabled state.
    if (held == operationRunning_) return;
    operationRunning_ = held;
    for (const char* name : kHeldControls) {
        auto* w = findChild<QWidget*>(name);
        if (!w) continue;
        if (held) {
            // Remembers the state the control should have; setEnabled keeps updating it while the
            // hold lasts.
            w->setProperty("vzEnabled", w->isEnabled());
            w->setEnabled(false);
        } else {
            // Restores the last wanted state, which may differ from the state before the hold if
            // core changed it meanwhile.
            w->setEnabled(w->property("vzEnabled").toBool());
        }
    }
    // The focused control may have been disabled during the operation, so the keyboard is put back
    // on the page.
    if (!held) keepKeyboardOnPage();
}

// Disabling the focused button for an operation, or a page change under it, leaves the keyboard
// nowhere: the operator's next Tab must land on the page he sees.
void MainWindow::keepKeyboardOnPage() {
    // Nothing to do while the stack has no pages.
    QWidget* card = pages_->currentWidget();
    if (!card) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused)) return;  // a dialog has the keyboard
    const auto usable = [](QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); };
    // A usable focus that is on the current page, or outside the page stack (the side panel), is
    // left where it is.
    if (focused && usable(focused) && (card->isAncestorOf(focused) || !pages_->isAncestorOf(focused))) return;
    // Walks the focus chain from the card until it returns to the card and focuses the first
    // usable control inside the current page; if none is found, focus stays as it is.
    for (QWidget* w = card->nextInFocusChain(); w && w != card; w = w->nextInFocusChain()) {
        if (card->isAncestorOf(w) && usable(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Returns null and logs a warning when nothing matches, so every caller must accept null; the
// window's own name returns the window itself.
QWidget* MainWindow::control(const std::string& name) const {
    if (name == "TFrm_srvMain") return const_cast<MainWindow*>(this);
    // "Window.control": a control of one of the owned windows, whose names may repeat the
    // main window's own.
    if (const auto dot = name.find('.'); dot != std::string::npos) {
        // For example "TFrm_http.cxButton1" finds the download window and then its button, not the
        // cxButton1 of a page.
        auto* window = findChild<QWidget*>(q(name.substr(0, dot)));
        QWidget* w = window ? window->findChild<QWidget*>(q(name.substr(dot + 1))) : nullptr;
        if (!w) qWarning("TFrm_srvMain: no control named %s", name.c_str());
        return w;
    }
    auto* w = findChild<QWidget*>(q(name));
    if (!w) qWarning("TFrm_srvMain: no control named %s", name.c_str());
    return w;
}

// The box is logged first, when a logger was set, and then shown; showMessage alone skips the log.
void MainWindow::showOwnMessage(const std::string& caption, const std::string& text, MessageKind kind) {
    if (logOwnBox_) logOwnBox_(caption, text);
    showMessage(caption, text, kind);
}

void MainWindow::showMessage(const std::string& caption, const std::string& text, MessageKind kind) {
    // The box starts with no icon and kind chooses one; exec blocks in the box's own event loop
    // until Ok.
    QMessageBox box(QMessageBox::NoIcon, q(caption), q(text), QMessageBox::Ok, this);
    prepareMessageBox(box, kind);
    box.exec();
}

void MainWindow::prepareMessageBox(QMessageBox& box, MessageKind kind) {
    switch (kind) {
    case MessageKind::error: box.setIcon(QMessageBox::Critical); break;
    case MessageKind::warning: box.setIcon(QMessageBox::Warning); break;
    case MessageKind::information: break;   // the plain box, as the application's messages look
    }
}

bool MainWindow::askYesNo(const std::string& caption, const std::string& text) {
    // Any answer other than Yes, including Esc, counts as No.
    return QMessageBox::question(this, q(caption), q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// page may name any control: the card that contains it becomes current, so naming a control shows
// its page, and an unknown name leaves the page unchanged.
void MainWindow::showPage(const std::string& page) {
    QWidget* w = control(page);
    if (!w) return;
    for (int i = 0; i < pages_->count(); ++i)
        if (pages_->widget(i)->isAncestorOf(w)) pages_->setCurrentIndex(i);
    // During an operation focus is left alone; the end of the hold moves it onto the page.
    if (!operationRunning_) keepKeyboardOnPage();
}

std::string MainWindow::currentPage() const {
    QWidget* card = pages_->currentWidget();
    // Empty when the stack has no pages.
    return card ? s(card->layout()->itemAt(0)->widget()->objectName()) : std::string();
}

// At most one override cursor is pushed at a time: the previous one is popped before a new one is
// pushed. The former cursor is returned so the caller can restore it; Default followed by Wait
// returns Default.
Ui::Cursor MainWindow::setCursor(Cursor cursor) {
    const Cursor before = cursor_;
    if (cursor == before) return before;
    if (before != Cursor::Default) QApplication::restoreOverrideCursor();
    if (cursor == Cursor::Wait) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (cursor == Cursor::SqlWait) QApplication::setOverrideCursor(Qt::BusyCursor);
    cursor_ = cursor;
    return before;
}

// Besides Qt's pending events, runs the calls queued for the window, when a queue has been set.
void MainWindow::processEvents() {
    QCoreApplication::processEvents();
    if (calls_) calls_->drain();
}

// Dispatches on the control's type. A button gets back the mnemonic letter stored in its
// vzMnemonic property, so core can pass plain text. Any other widget takes the text as its window
// title, and an unknown name does nothing.
void MainWindow::setText(const std::string& name, const std::string& text) {
    QWidget* w = control(name);
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(q(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(withMnemonic(q(text), b->property("vzMnemonic").toChar()));
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(q(text));
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(q(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(q(text));
    else if (w) w->setWindowTitle(q(text));
}

std::string MainWindow::text(const std::string& name) const {
    QWidget* w = control(name);
    if (auto* l = qobject_cast<QLabel*>(w)) return s(l->text());
    // The mnemonic marker is removed, so the text matches what core set.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return s(withoutMnemonic(b->text()));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return s(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return s(m->toPlainText());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return s(g->title());
    return w ? s(w->windowTitle()) : std::string();
}

void MainWindow::setVisible(const std::string& name, bool visible) {
    if (QWidget* w = control(name)) w->setVisible(visible);
}

bool MainWindow::isVisible(const std::string& name) const {
    // The control's own flag, as the designer sets it, whatever page is shown.
    QWidget* w = control(name);
    return w && !w->isHidden();
}

void MainWindow::setEnabled(const std::string& name, bool enabled) {
    QWidget* w = control(name);
    if (!w) return;
    // While held, only the remembered state changes; the control stays disabled and receives that
    // value when the hold ends.
    if (operationRunning_ && heldDuringOperation(w)) {
        w->setProperty("vzEnabled", enabled);
        return;
    }
    w->setEnabled(enabled);
}

bool MainWindow::isEnabled(const std::string& name) const {
    QWidget* w = control(name);
    // Reports the remembered state, so core sees what it set and not the hold's disabling.
    if (w && operationRunning_ && heldDuringOperation(w)) return w->property("vzEnabled").toBool();
    return w && w->isEnabled();
}

void MainWindow::setChecked(const std::string& name, bool checked) {
    if (auto* b = qobject_cast<QAbstractButton*>(control(name))) b->setChecked(checked);
}

bool MainWindow::isChecked(const std::string& name) const {
    auto* b = qobject_cast<QAbstractButton*>(control(name));
    return b && b->isChecked();
}

void MainWindow::setReadOnly(const std::string& name, bool readOnly) {
    QWidget* w = control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setReadOnly(readOnly);
    } else if (w) {
        // The state is also kept in vzReadOnly, which isReadOnly reads back for controls other
        // than line edits.
        makeReadOnly(w, readOnly);
        w->setProperty("vzReadOnly", readOnly);
    }
}

bool MainWindow::isReadOnly(const std::string& name) const {
    QWidget* w = control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isReadOnly();
    return w && w->property("vzReadOnly").toBool();
}

void MainWindow::setAlert(const std::string& name, bool alert) {
    QWidget* w = control(name);
    // Nothing is done when the tone already matches; any other tone, including an unexpected one,
    // is replaced by alert or by empty.
    if (!w || w->property("tone").toString() == (alert ? "alert" : "")) return;
    w->setProperty("tone", alert ? "alert" : "");
    // The style sheet picks the colour by the property; it must look again.
    w->style()->unpolish(w);
    w->style()->polish(w);
}

void MainWindow::setBrowseRoot(const std::string& name, const std::string& folder) {
    if (QWidget* w = control(name)) w->setProperty("vzBrowseRoot", q(folder));
}

// A range of 0 to 0 is the moving bar, and a value of 30 resets it to 0 to 100 showing 30. Lists
// and tables move their current row with NoUpdate, which leaves the selection, and so the
// operator's marks, untouched.
void MainWindow::setValue(const std::string& name, int value) {
    QWidget* w = control(name);
    if (auto* p = qobject_cast<QProgressBar*>(w)) {
        // A moving bar given a position other than 0 becomes a normal one: its work has ended.
        if (p->maximum() == 0 && value > 0) p->setRange(0, 100);
        p->setValue(value);
    } else if (auto* r = qobject_cast<RadioGroup*>(w)) r->setItemIndex(value);
    else if (auto* l = qobject_cast<QListWidget*>(w)) l->setCurrentRow(value, QItemSelectionModel::NoUpdate);
    else if (auto* t = qobject_cast<QTableWidget*>(w)) t->setCurrentCell(value, 0, QItemSelectionModel::NoUpdate);
}

int MainWindow::value(const std::string& name) const {
    QWidget* w = control(name);
    if (auto* p = qobject_cast<QProgressBar*>(w)) return p->value();
    if (auto* r = qobject_cast<RadioGroup*>(w)) return r->itemIndex();
    if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
    if (auto* t = qobject_cast<QTableWidget*>(w)) return t->currentRow();
    return 0;
}

// Replaces every item, and each new item gets the same icon; a name that is not a list widget does
// nothing.
void MainWindow::setItems(const std::string& name, const std::vector<std::string>& items) {
    auto* list = qobject_cast<QListWidget*>(control(name));
    if (!list) return;
    list->clear();
    // Image 0 of the window's image list: a database.
    const QIcon image = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const auto& item : items) list->addItem(new QListWidgetItem(image, q(item)));
}

std::vector<std::string> MainWindow::items(const std::string& name) const {
    std::vector<std::string> out;
    if (auto* list = qobject_cast<QListWidget*>(control(name)))
        for (int i = 0; i < list->count(); ++i) out.push_back(s(list->item(i)->text()));
    return out;
}

void MainWindow::setSelected(const std::string& name, int index, bool selected) {
    // An index out of range finds no item and is ignored.
    if (auto* list = qobject_cast<QListWidget*>(control(name)))
        if (QListWidgetItem* item = list->item(index)) item->setSelected(selected);
}

std::vector<int> MainWindow::selectedIndexes(const std::string& name) const {
    std::vector<int> out;
    // Indexes are collected in ascending list order.
    if (auto* list = qobject_cast<QListWidget*>(control(name)))
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) out.push_back(i);
    return out;
}

PageViews MainWindow::pageViews() { return views_->views(); }

// False under the offscreen platform or when the window station is not visible.
bool MainWindow::seenOnScreen() const {
    return QGuiApplication::platformName() != QStringLiteral("offscreen") && windowStationVisible();
}

// The window is created on the first line and shown again if it was closed; it has no parent, and
// the unique_ptr destroys it with the main window.
void MainWindow::debugLine(const std::string& line) {
    if (!debug_) debug_ = std::make_unique<DebugWindow>();
    if (debug_->isHidden()) debug_->show();
    debug_->addLine(q(line));
}

void MainWindow::closeMainWindow() {
    // The program ends itself (an unattended run at its end): never refused.
    closingByProgram_ = true;
    // close runs closeEvent before it returns, so the flag lets only this call past the refusal;
    // programEnded follows once the window has closed.
    close();
    closingByProgram_ = false;
    endedByProgram_ = true;
    emit programEnded();
}

// Posted on the window's own thread, the call holds nothing: it needs no name.
void MainWindow::post(const std::string&, std::function<void()> call) {
    // Queued to the window's event loop, the call runs later on the window's thread; a
    // std::exception it throws is shown in an error box and does not leave the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            try {
                call();
            } catch (const std::exception& e) {
                showMessage(s(windowTitle()), e.what(), MessageKind::error);
            }
        },
        Qt::QueuedConnection);
}

// Stacks the label and the control in one grid cell inside the bar itself: the text is centred on
// the bar and the control lies on top. The label passes mouse clicks through, and the bar grows to
// at least the control's height. Nothing happens unless all three names resolve to the right
// kinds.
void MainWindow::layOverProgressBar(const std::string& barName, const std::string& labelName,
                                    const std::string& controlName) {
    auto* bar = qobject_cast<QProgressBar*>(control(barName));
    auto* status = qobject_cast<QLabel*>(control(labelName));
    QWidget* cover = control(controlName);
    if (!bar || !status || !cover) return;
    // A bar that already has a grid keeps it, and a second call adds to the same cell.
    auto* layout = qobject_cast<QGridLayout*>(bar->layout());
    if (!layout) {
        layout = new QGridLayout(bar);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    status->setAlignment(Qt::AlignCenter);
    status->setAutoFillBackground(false);
    status->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(status, 0, 0);
    layout->addWidget(cover, 0, 0);
    cover->raise();
    bar->setMinimumHeight(cover->sizeHint().height());
}

// The button shows the action's text and, when clicked, triggers whatever action vzAction names.
// Binding again therefore only changes the property, and vzActionConnected keeps a single
// connection so one click triggers one action.
void MainWindow::bindAction(const std::string& controlName, const std::string& actionName) {
    auto* b = qobject_cast<QAbstractButton*>(control(controlName));
    auto* a = findChild<QAction*>(q(actionName));
    if (!b || !a) return;
    b->setProperty("vzAction", q(actionName));
    b->setText(a->text());
    if (!b->property("vzActionConnected").toBool()) {
        b->setProperty("vzActionConnected", true);
        connect(b, &QAbstractButton::clicked, this, [this, b] {
            // The action is looked up at click time, so a rebinding takes effect at once, and a
            // name that no longer resolves does nothing.
            if (auto* bound = findChild<QAction*>(b->property("vzAction").toString())) bound->trigger();
        });
    }
}

std::string MainWindow::boundAction(const std::string& controlName) const {
    QWidget* w = control(controlName);
    return w ? s(w->property("vzAction").toString()) : std::string();
}

void MainWindow::setGridRows(const std::string& name, const std::vector<std::string>& columns,
                             const std::vector<std::vector<std::string>>& rows) {
    auto* grid = qobject_cast<QTableWidget*>(control(name));
    if (!grid) return;
    // Sorting is off while filling, otherwise each setItem could move rows under the loop's
    // indexes; it is restored afterwards.
    const bool sorting = grid->isSortingEnabled();
    grid->setSortingEnabled(false);
    grid->clearContents();
    grid->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const auto& c : columns) headers << q(c);
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(static_cast<int>(rows.size()));
    // A row shorter than the columns leaves empty cells, and cells beyond the column count are
    // dropped.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(columns.size()) && c < static_cast<int>(rows[r].size()); ++c)
            grid->setItem(r, c, new QTableWidgetItem(q(rows[r][c])));
    grid->setSortingEnabled(sorting);
}

std::vector<std::vector<std::string>> MainWindow::selectedGridRows(const std::string& name) const {
    std::vector<std::vector<std::string>> out;
    auto* grid = qobject_cast<QTableWidget*>(control(name));
    if (!grid) return out;
    // One entry for each fully selected row, in the selection model's order; a missing item gives
    // an empty string, so every entry has columnCount cells.
    for (const QModelIndex& index : grid->selectionModel()->selectedRows()) {
        std::vector<std::string> cells;
        for (int c = 0; c < grid->columnCount(); ++c) {
            QTableWidgetItem* item = grid->item(index.row(), c);
            cells.push_back(item ? s(item->text()) : std::string());
        }
        out.push_back(std::move(cells));
    }
    return out;
}

void MainWindow::showLogViewer(const std::string& text) {
    // Modal; returns when the viewer is closed.
    LogViewer viewer(q(text), this);
    viewer.exec();
}

void MainWindow::showReport(const std::string& title, const std::string& html, const std::string& savedAs) {
    // Not modal: the operator may keep it open beside the window while deciding.
    auto* window = new ReportWindow(q(title), q(html), q(savedAs), logOwnBox_, this);
    // The report window is parented to this one, so Qt deletes it at the latest with the main
    // window; the box logger is handed to it.
    window->show();
}

// name is read and written: its value fills the dialog, and it is replaced only on OK, while a
// cancel keeps it and returns false.
bool MainWindow::askDatabaseName(std::string& name) {
    DatabaseDialog dialog(this);
    dialog.setDatabaseName(q(name));
    if (dialog.exec() != QDialog::Accepted) return false;
    name = s(dialog.databaseName());
    return true;
}

// An earlier download window is released first, so http_ refers to at most one window; the new one
// is not shown here.
void MainWindow::createDownloadWindow(std::function<void()> stopClicked) {
    releaseDownloadWindow();
    http_ = new HttpWindow(this, std::move(stopClicked));
}

void MainWindow::releaseDownloadWindow() {
    // release may delete the window at once or later, so the pointer is dropped either way.
    if (http_) http_->release();
    http_ = nullptr;
}

// Returns at once when not busy. Otherwise it runs a nested event loop with a 40 ms poll: each
// tick drains the call queue and ends the loop once busy() turns false.
void MainWindow::processEventsWhile(const std::function<bool()>& busy) {
    if (!busy()) return;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(40);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (calls_) calls_->drain();
        if (!busy()) loop.quit();
    });
    poll.start();
    loop.exec();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Emits only when the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit activated();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Platforms without window activation (offscreen) still start the unattended run.
    emit activated();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Enter presses the focused button, as Space does: the start page's tiles are used that way.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, which is masked off; Enter with any other modifier goes
    // to the default handling.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Only an enabled push button is clicked; any other focus goes to the default handling.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) {
            b->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (operationRunning_ && !closingByProgram_) {
        // Ending the program now would leave the running operation half-way (a database half
        // reinstalled, a backup or a restore cut off).
        event->ignore();
        // The box names the operation held in runningOperation_.
        showOwnMessage(kApplicationTitle, operationRunningText(runningOperation_), MessageKind::warning);
        return;
    }
    // closing is emitted only for a close that goes through, just before it is accepted.
    emit closing();
    event->accept();
}

}  // namespace vz::ui
