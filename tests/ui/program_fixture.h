#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/installer.h"
#include "fakes/fake_os.h"
#include "fakes/fake_server.h"
#include "fakes/installer_access.h"
#include "fakes/temp_dir.h"
#include "support/engine_thread.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/main_window.h"
#include "ui/marshalling_ui.h"

namespace vz::test {

// The program as main() builds it, over the in-memory server unless given another: the Qt
// window, the marshalling Ui, the engine thread.
struct Program {
    std::filesystem::path cwd = std::filesystem::current_path();
    TempDir dir;
    FakeServer server;
    FakeOs os;
    // The program's settings, read from `vurazavur.ini` of `dir` (`writeIni`).
    Settings settings = readSettings(settingsFileBeside(dir / "vurazavur"));
    std::unique_ptr<db::ConnectionFactory> factory = server.factory();
    ui::MainWindow window;
    ui::MarshallingUi marshalling{window};
    Installer program{dir / "vurazavur", settings, marshalling, os, *factory};
    InstallerParts& installer = InstallerAccess::parts(program);
    EngineThread engine{installer.calls};
    ui::EngineOperations operations{window, engine};

    Program() { wire(); }
    // Over another server: the loopback wire-protocol responder through ODBC.
    explicit Program(std::unique_ptr<db::ConnectionFactory> other) : factory(std::move(other)) { wire(); }
    void wire() {
        marshalling.setOperations(&operations);
        ui::connectHandlers(window, program, operations);
    }
    ~Program() {
        operations.waitUntilIdle();
        std::filesystem::current_path(cwd);
    }
    // Writes the configuration file and reads it into `settings`, as the program's start does.
    void writeIni(const std::string& content) {
        dir.write("vurazavur.ini", content);
        settings = readSettings(settingsFileBeside(dir / "vurazavur"));
    }
    // The log so far: closing the window folds the current log into the cumulative one.
    std::string log() const {
        std::string text;
        for (const char* file : {"vurazavur.log", "vurazavurA.log"})
            if (std::filesystem::exists(dir / file)) text += dir.readLog(file);
        return text;
    }
};

// The master connection of a logged-in session ("sa" on SRV), over whatever server the program has.
inline void connectMaster(InstallerParts& installer) {
    RunState& s = installer.state;
    s.FServer = "SRV";
    installer.credentials.setJmeno("sa");
    installer.credentials.setPassword("heslo");
    s.ADC_master->setConnectionString(installer.credentials.GetSQLMaster());
    s.ADC_master->open();
}

// Dismisses every message box that shows up, with the given button (OK where it has none), for
// the life of `owner`; remembers their texts when asked to.
inline void answerBoxes(QObject* owner, QMessageBox::StandardButton answer, std::vector<QString>* texts = nullptr) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [answer, texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (texts) texts->push_back(box->text());
            if (QAbstractButton* b = box->button(answer)) b->click();
            else box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(20);
}

}  // namespace vz::test
