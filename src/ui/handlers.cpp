#include "ui/handlers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <exception>
#include <functional>
#include <string>

#include "app/window_commands.h"
#include "support/ui_call_queue.h"
#include "ui/engine_operations.h"
#include "ui/main_window.h"
#include "ui/srv_password_dialog.h"
#include "ui/widgets.h"
#include "ui/window_thread.h"

namespace vz::ui {

namespace {

// A failure that escapes an operation is shown, as the application would show it, and the
// window goes on.
std::function<void()> guarded(MainWindow& window, std::function<void()> operation) {
    return [&window, operation = std::move(operation)] {
        try {
            operation();
        } catch (const std::exception& e) {
            window.showOwnMessage(window.windowTitle().toStdString(), e.what(), Ui::MessageKind::error);
        }
    };
}

// A handler that runs on the window's thread and uses core: nothing when the operator acts
// while an operation runs on the engine thread, which owns the connections and the run state
// meanwhile. A handler triggered by the operation itself (a check box it sets) runs, the engine
// thread waiting for it.
std::function<void()> whenIdle(MainWindow& window, EngineOperations& operations, std::function<void()> handler) {
    return [&operations, handler = guarded(window, std::move(handler))] {
        if (!operations.running() || waitedForCallDepth() > 0) handler();
    };
}

// A handler that starts a long operation on the engine thread; `what` names it for the operator.
std::function<void()> onEngine(EngineOperations& operations, const char* what, std::function<void()> operation) {
    return [&operations, what, operation = std::move(operation)] {
        if (!operations.running()) operations.start(what, operation);
    };
}

// The operations as the operator is told of them when closing the window meanwhile.
constexpr char kReinstalace[] = "reinstalace databáze";
constexpr char kNovaDatabaze[] = "příprava nové databáze";
constexpr char kUzivatele[] = "kontrola přihlášených uživatelů";
constexpr char kNahled[] = "náhled změn";

// The choice page's list as the operator left it.
DatabaseChoice databaseChoiceOf(MainWindow& window) {
    return DatabaseChoice{window.items("dxListBox"), window.value("dxListBox"), window.selectedIndexes("dxListBox")};
}

void onClick(MainWindow& window, const char* name, std::function<void()> handler) {
    auto* b = window.findChild<QAbstractButton*>(name);
    if (b) QObject::connect(b, &QAbstractButton::clicked, &window, std::move(handler));
}

void onAction(MainWindow& window, const char* name, std::function<void()> handler) {
    auto* a = window.findChild<QAction*>(name);
    if (a) QObject::connect(a, &QAction::triggered, &window, std::move(handler));
}

}  // namespace

void connectHandlers(MainWindow& window, WindowCommands& commands, EngineOperations& operations) {
    WindowCommands& in = commands;
    EngineOperations& ops = operations;
    window.setCallQueue(&in.callQueue());
    const auto idle = [&window, &ops](std::function<void()> handler) { return whenIdle(window, ops, std::move(handler)); };
    const auto engine = [&ops](const char* what, std::function<void()> operation) {
        return onEngine(ops, what, std::move(operation));
    };
    // Core names what it posts (the driver's installation, the unattended start).
    ops.logFailuresWith([&in](const std::string& line) { in.logEscapedFailure(line); });
    window.logOwnBoxesWith([&in](const std::string& caption, const std::string& text) { in.logOwnBox(caption, text); });

    // ---- the window
    QObject::connect(&window, &MainWindow::activated, &window, idle([&in] { in.postUnattendedStart(); }));
    // Closing is refused while an operation runs, but for the program closing itself from
    // inside one (the end of an unattended run), whose thread waits for this meanwhile.
    QObject::connect(&window, &MainWindow::closing, &window, guarded(window, [&in] { in.foldLog(); }));
    // Pages change from inside an operation too, whose thread then waits for this handler.
    QObject::connect(&window, &MainWindow::pageEntered, &window, [&window, &in](const QString& page) {
        if (page == "Tab_Uvod") guarded(window, [&in] { in.releaseRunLock(); })();
    });

    // ---- the login dialog, asked for by the listing on the engine thread
    in.setInteractiveLogin([&window, &in] {
        return onWindowThread(window, [&] {
            SrvPasswordDialog dialog(in.loginDialog(), &window);
            return dialog.exec() == QDialog::Accepted;
        });
    });

    // ---- Tab_Uvod
    onClick(window, "B_Instal", engine("příprava seznamu databází", [&in] { in.listDatabases(); }));
    onClick(window, "Button5", idle([&in] { in.quitFromStartPage(); }));
    onClick(window, "B_ZalozNoveDemo", engine(kNovaDatabaze, [&in] { in.createDemoDatabase(); }));
    onClick(window, "B_ZalozDemo", engine(kNovaDatabaze, [&in] { in.createProductionDatabase(); }));
    onClick(window, "B_SQLExpress", engine("instalace SQL serveru 2017 express", [&in] { in.installSqlExpress(); }));
    onClick(window, "BMSInstall", engine("instalace Management Studia 2017", [&in] { in.installManagementStudio(); }));
    onClick(window, "B_IstalaceKlienta", engine("instalace klienta", [&in] { in.installClient(); }));

    // ---- Tab_Vyber
    // The list of databases reports itself (its names, the current one, the marks) each time the
    // operator moves or marks in it, when core is free to take it (as for `whenIdle`). Core fills
    // it itself; the list's model is not followed: it empties itself when the window is destroyed,
    // which may be after core.
    if (auto* list = window.findChild<QListWidget*>("dxListBox")) {
        const auto report = [&window, &ops, &in] {
            if (!ops.running() || waitedForCallDepth() > 0) in.takeDatabaseChoice(databaseChoiceOf(window));
        };
        QObject::connect(list, &QListWidget::currentRowChanged, &window, report);
        QObject::connect(list, &QListWidget::itemSelectionChanged, &window, report);
    }
    for (const char* list : {"dxListBox", "dx_seznam"})
        if (auto* w = window.findChild<ImageListBox*>(list))
            QObject::connect(w, &ImageListBox::chosen, &window, idle([&in] { in.showCurrentDatabase(); }));
    // The button raises the database its panel shows, named when it is clicked.
    onClick(window, "B_ZmenaLevel", [&window, &ops, &in] {
        const auto* shown = window.findChild<QLabel*>("L_NazevDatabaze");
        const std::string database = shown ? shown->text().toStdString() : std::string();
        onEngine(ops, "změna úrovně kompatibility databáze", [&in, database] { in.raiseShownDatabaseLevel(database); })();
    });
    if (auto* w = window.findChild<QCheckBox*>("Ch_backup"))
        QObject::connect(w, &QCheckBox::toggled, &window,
                         idle([&in, w] { in.keepBackupChoice(w->isChecked()); }));
    if (auto* w = window.findChild<QCheckBox*>("Ch_InstalSluzba"))
        QObject::connect(w, &QCheckBox::toggled, &window,
                         idle([&in, w] { in.keepServiceChoice(w->isChecked()); }));
    if (auto* w = window.findChild<QLineEdit*>("E_CestaSluzba"))
        QObject::connect(w, &QLineEdit::textChanged, &window,
                         idle([&in, w] { in.keepServiceFolder(w->text().toStdString()); }));
    onClick(window, "B_InstalSluzby", engine("instalace služby", [&in] { in.installOrRemoveService(); }));
    onClick(window, "B_JenTabulky", engine("úprava vzorových tabulek", [&in] { in.refillSelectedDatabases(); }));
    onClick(window, "B_Nahled", engine(kNahled, [&in] { in.previewCurrentDatabase(); }));
    onClick(window, "B_Uprava", engine(kReinstalace, [&in] { in.startReinstallation(); }));
    onClick(window, "B_Konec", idle([&in] { in.quitFromChoicePage(); }));

    // ---- Tab_Uzivatele
    onClick(window, "BitBtn2", engine(kUzivatele, [&in] { in.refreshSessions(); }));
    onClick(window, "BitBtn1", engine("ukončení relací uživatelů", [&in] { in.endSelectedSessions(); }));
    onClick(window, "Button3", engine("odeslání zprávy uživatelům", [&in] { in.sendMessageToUsers(); }));
    onClick(window, "Button2", engine("ukončení programu", [&in] { in.quitFromUsersPage(); }));
    onAction(window, "Act_Pokracovat", engine(kReinstalace, [&in] { in.continueToRun(); }));
    onAction(window, "Act_ZpetStartzZemo", idle([&in] { in.backToZemoStartPage(); }));

    // ---- Tab_Krok1
    onClick(window, "B_reinstalace", engine(kReinstalace, [&in] { in.reinstallDatabases(); }));
    onClick(window, "B_zpet", idle([&in] { in.backToChoicePage(); }));
    onClick(window, "LL_Log", guarded(window, [&in] { in.showLog(); }));
    if (auto* choice = window.findChild<RadioGroup*>("RG_Hlaseni"))
        QObject::connect(choice, &RadioGroup::clicked, &window, guarded(window, [&in, choice] {
                             in.takeErrorMode(choice->itemIndex() == 1 ? ErrorMode::logOnly : ErrorMode::boxes);
                         }));

    // ---- Tab_UvodzZemo
    onClick(window, "cxButton1", engine(kReinstalace, [&in] { in.startReinstallation(); }));
    onClick(window, "cxButton2", idle([&in] { in.cancelReinstallation(); }));
    onClick(window, "B_SeznamUzivatelu", engine(kUzivatele, [&in] { in.showUsersFromZemoStart(); }));
    onClick(window, "cxButton4", engine("otevření změn v nové verzi", [&in] { in.openChangesPage(); }));
}

}  // namespace vz::ui
