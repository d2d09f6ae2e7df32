#include "ui/handlers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <exception>
#include <functional>

#include "app/installer.h"
#include "ui/main_window.h"
#include "ui/srv_password_dialog.h"
#include "ui/widgets.h"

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

void onClick(MainWindow& window, const char* name, std::function<void()> operation) {
    auto* b = window.findChild<QAbstractButton*>(name);
    if (b) QObject::connect(b, &QAbstractButton::clicked, &window, guarded(window, std::move(operation)));
}

void onAction(MainWindow& window, const char* name, std::function<void()> operation) {
    auto* a = window.findChild<QAction*>(name);
    if (a) QObject::connect(a, &QAction::triggered, &window, guarded(window, std::move(operation)));
}

}  // namespace

void connectHandlers(MainWindow& window, Installer& installer) {
    Installer& in = installer;
    window.setCallQueue(&in.calls);

    // ---- the window
    QObject::connect(&window, &MainWindow::activated, &window, guarded(window, [&in] { in.startup.FormActivate(); }));
    QObject::connect(&window, &MainWindow::closing, &window, guarded(window, [&in] { in.startup.FormClose(); }));
    QObject::connect(&window, &MainWindow::pageEntered, &window, [&window, &in](const QString& page) {
        if (page == "Tab_Uvod") guarded(window, [&in] { in.pages.Tab_UvodEnter(); })();
    });

    // ---- the login dialog
    in.credentials.interactiveLogin = [&window, &in] {
        SrvPasswordDialog dialog(in.ctx, in.credentials, &window);
        return dialog.exec() == QDialog::Accepted;
    };

    // ---- Tab_Uvod
    onClick(window, "B_Instal", [&in] { in.catalogue.B_InstalClick(); });
    onClick(window, "Button5", [&in] { in.startup.Button5Click(); });
    onClick(window, "B_ZalozNoveDemo", [&in] { in.newDatabase.B_ZalozNoveDemoClick(); });
    onClick(window, "B_ZalozDemo", [&in] { in.newDatabase.B_ZalozDemoClick(); });

    // ---- Tab_Vyber
    for (const char* list : {"dxListBox", "dx_seznam"})
        if (auto* w = window.findChild<QListWidget*>(list))
            QObject::connect(w, &QListWidget::itemClicked, &window, guarded(window, [&in] { in.catalogue.dxListBoxClick(); }));
    onClick(window, "B_ZmenaLevel", [&in] { in.compatibilityLevel.B_ZmenaLevelClick(); });
    if (auto* w = window.findChild<QCheckBox*>("Ch_backup"))
        QObject::connect(w, &QCheckBox::toggled, &window,
                         guarded(window, [&in] { in.backup.Ch_backupPropertiesEditValueChanged(); }));
    if (auto* w = window.findChild<QCheckBox*>("Ch_InstalSluzba"))
        QObject::connect(w, &QCheckBox::toggled, &window,
                         guarded(window, [&in] { in.catalogue.Ch_InstalSluzbaPropertiesEditValueChanged(); }));
    if (auto* w = window.findChild<QLineEdit*>("E_CestaSluzba"))
        QObject::connect(w, &QLineEdit::textChanged, &window,
                         guarded(window, [&in] { in.catalogue.E_CestaSluzbaPropertiesEditValueChanged(); }));
    onClick(window, "B_InstalSluzby", [&in] { in.service.B_InstalSluzbyClick(); });
    onClick(window, "B_Uprava", [&in] { in.workflow.B_UpravaClick(); });
    onClick(window, "B_JenTabulky", [&in] { in.templateTables.B_JenTabulkyClick(); });
    onClick(window, "B_Konec", [&in] { in.startup.B_KonecClick(); });

    // ---- Tab_Uzivatele
    onClick(window, "BitBtn2", [&in] { in.connectedUsers.B_ObnovitClick(); });
    onClick(window, "BitBtn1", [&in] { in.connectedUsers.BitBtn1Click(); });
    onClick(window, "Button3", [&in] { in.connectedUsers.Button3Click(); });
    onClick(window, "Button2", [&in] { in.connectedUsers.Button2Click(); });
    onAction(window, "Act_Pokracovat", [&in] { in.pages.Act_PokracovatExecute(); });
    onAction(window, "Act_ZpetStartzZemo", [&in] { in.pages.Act_ZpetStartzZemoExecute(); });

    // ---- Tab_Krok1
    onClick(window, "B_reinstalace", [&in] { in.workflow.B_reinstalaceClick(); });
    onClick(window, "B_zpet", [&in] { in.pages.B_zpetClick(); });
    onClick(window, "LL_Log", [&in] { in.pages.LL_LogClick(); });
    if (auto* choice = window.findChild<RadioGroup*>("RG_Hlaseni"))
        QObject::connect(choice, &RadioGroup::clicked, &window, guarded(window, [&in] { in.progress.RG_HlaseniClick(); }));

    // ---- Tab_UvodzZemo
    onClick(window, "cxButton1", [&in] { in.workflow.B_UpravaClick(); });
    onClick(window, "cxButton2", [&in] { in.pages.cxButton2Click(); });
    onClick(window, "B_SeznamUzivatelu", [&in] { in.connectedUsers.B_SeznamUzivateluClick(); });
    onClick(window, "cxButton4", [&in] { in.changesPage.cxButton4Click(); });
}

}  // namespace vz::ui
