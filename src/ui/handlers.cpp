#include "ui/handlers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <exception>
#include <functional>
#include <string>

#include "app/installer.h"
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
            QMessageBox::critical(&window, window.windowTitle(), QString::fromStdString(e.what()));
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

void onClick(MainWindow& window, const char* name, std::function<void()> handler) {
    auto* b = window.findChild<QAbstractButton*>(name);
    if (b) QObject::connect(b, &QAbstractButton::clicked, &window, std::move(handler));
}

void onAction(MainWindow& window, const char* name, std::function<void()> handler) {
    auto* a = window.findChild<QAction*>(name);
    if (a) QObject::connect(a, &QAction::triggered, &window, std::move(handler));
}

}  // namespace

void connectHandlers(MainWindow& window, Installer& installer, EngineOperations& operations) {
    Installer& in = installer;
    EngineOperations& ops = operations;
    window.setCallQueue(&in.calls);
    const auto idle = [&window, &ops](std::function<void()> handler) { return whenIdle(window, ops, std::move(handler)); };
    const auto engine = [&ops](const char* what, std::function<void()> operation) {
        return onEngine(ops, what, std::move(operation));
    };
    // Core posts only the unattended start: a reinstallation, a new database or a preview, each
    // in its own mode.
    ops.namePostedOperations([&in] {
        if (in.state.mode.is(RunMode::newDatabase)) return std::string(kNovaDatabaze);
        return std::string(in.state.mode.is(RunMode::preview) ? kNahled : kReinstalace);
    });

    // ---- the window
    QObject::connect(&window, &MainWindow::activated, &window, idle([&in] { in.startup.postUnattendedStart(); }));
    // Closing is refused while an operation runs, but for the program closing itself from
    // inside one (the end of an unattended run), whose thread waits for this meanwhile.
    QObject::connect(&window, &MainWindow::closing, &window, guarded(window, [&in] { in.startup.foldLog(); }));
    // Pages change from inside an operation too, whose thread then waits for this handler.
    QObject::connect(&window, &MainWindow::pageEntered, &window, [&window, &in](const QString& page) {
        if (page == "Tab_Uvod") guarded(window, [&in] { in.pages.releaseRunLock(); })();
    });

    // ---- the login dialog, asked for by the listing on the engine thread
    in.credentials.interactiveLogin = [&window, &in] {
        return onWindowThread(window, [&] {
            SrvPasswordDialog dialog(in.state, in.log, in.window, in.credentials, &window);
            return dialog.exec() == QDialog::Accepted;
        });
    };

    // ---- Tab_Uvod
    onClick(window, "B_Instal", engine("příprava seznamu databází", [&in] { in.catalogue.listDatabases(); }));
    onClick(window, "Button5", idle([&in] { in.startup.quitFromStartPage(); }));
    onClick(window, "B_ZalozNoveDemo", engine(kNovaDatabaze, [&in] { in.newDatabase.createDemoDatabase(); }));
    onClick(window, "B_ZalozDemo", engine(kNovaDatabaze, [&in] { in.newDatabase.createProductionDatabase(); }));
    onClick(window, "B_SQLExpress", engine("instalace SQL serveru 2017 express", [&in] { in.pages.installSqlExpress(); }));
    onClick(window, "BMSInstall", engine("instalace Management Studia 2017", [&in] { in.sqlServerInstallation.installManagementStudio(); }));
    onClick(window, "B_IstalaceKlienta", engine("instalace klienta", [&in] { in.sqlServerInstallation.installClient(); }));

    // ---- Tab_Vyber
    for (const char* list : {"dxListBox", "dx_seznam"})
        if (auto* w = window.findChild<ImageListBox*>(list))
            QObject::connect(w, &ImageListBox::chosen, &window, idle([&in] { in.catalogue.showCurrentDatabase(); }));
    onClick(window, "B_ZmenaLevel", engine("změna úrovně kompatibility databáze", [&in] { in.compatibilityLevel.raiseShownDatabaseLevel(); }));
    if (auto* w = window.findChild<QCheckBox*>("Ch_backup"))
        QObject::connect(w, &QCheckBox::toggled, &window,
                         idle([&in] { in.backup.keepBackupChoice(); }));
    if (auto* w = window.findChild<QCheckBox*>("Ch_InstalSluzba"))
        QObject::connect(w, &QCheckBox::toggled, &window,
                         idle([&in] { in.catalogue.keepServiceChoice(); }));
    if (auto* w = window.findChild<QLineEdit*>("E_CestaSluzba"))
        QObject::connect(w, &QLineEdit::textChanged, &window,
                         idle([&in] { in.catalogue.keepServiceFolder(); }));
    onClick(window, "B_InstalSluzby", engine("instalace služby", [&in] { in.service.installOrRemoveService(); }));
    onClick(window, "B_JenTabulky", engine("úprava vzorových tabulek", [&in] { in.templateTables.refillSelectedDatabases(); }));
    onClick(window, "B_Nahled", engine(kNahled, [&in] { in.previewWorkflow.previewCurrentDatabase(); }));
    onClick(window, "B_Uprava", engine(kReinstalace, [&in] { in.workflow.startReinstallation(); }));
    onClick(window, "B_Konec", idle([&in] { in.startup.quitFromChoicePage(); }));

    // ---- Tab_Uzivatele
    onClick(window, "BitBtn2", engine(kUzivatele, [&in] { in.connectedUsers.refreshSessions(); }));
    onClick(window, "BitBtn1", engine("ukončení relací uživatelů", [&in] { in.connectedUsers.endSelectedSessions(); }));
    onClick(window, "Button3", engine("odeslání zprávy uživatelům", [&in] { in.connectedUsers.sendMessageToUsers(); }));
    onClick(window, "Button2", engine("ukončení programu", [&in] { in.connectedUsers.quitFromUsersPage(); }));
    onAction(window, "Act_Pokracovat", engine(kReinstalace, [&in] { in.pages.continueToRun(); }));
    onAction(window, "Act_ZpetStartzZemo", idle([&in] { in.pages.backToZemoStartPage(); }));

    // ---- Tab_Krok1
    onClick(window, "B_reinstalace", engine(kReinstalace, [&in] { in.workflow.reinstallDatabases(); }));
    onClick(window, "B_zpet", idle([&in] { in.pages.backToChoicePage(); }));
    onClick(window, "LL_Log", guarded(window, [&in] { in.pages.showLog(); }));
    if (auto* choice = window.findChild<RadioGroup*>("RG_Hlaseni"))
        QObject::connect(choice, &RadioGroup::clicked, &window, guarded(window, [&in] { in.progress.takeErrorMode(); }));

    // ---- Tab_UvodzZemo
    onClick(window, "cxButton1", engine(kReinstalace, [&in] { in.workflow.startReinstallation(); }));
    onClick(window, "cxButton2", idle([&in] { in.pages.cancelReinstallation(); }));
    onClick(window, "B_SeznamUzivatelu", engine(kUzivatele, [&in] { in.pages.showUsersFromZemoStart(); }));
    onClick(window, "cxButton4", engine("otevření změn v nové verzi", [&in] { in.changesPage.openChangesPage(); }));
}

}  // namespace vz::ui
