#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "app/installer.h"
#include "db/odbc_connection.h"
#include "platform/platform_os.h"
#include "support/engine_thread.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/main_window.h"
#include "ui/marshalling_ui.h"

namespace vz {
const char* buildStamp();  // generated at build time: "DATECOMPILE:" + yyyymmddhhmm
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8("Instalace databáze"));

    auto os = vz::createPlatformOs();
    vz::db::OdbcConnectionFactory connections(vz::odbcOptionsFromConfiguration);
    vz::ui::MainWindow window;
    const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
    // Core reaches the window from the engine thread too; every call goes to the window's thread.
    vz::ui::MarshallingUi ui(window);
    vz::Installer installer(executable, ui, *os, connections);
    vz::WindowCommands& commands = installer;
    vz::EngineThread engine(commands.callQueue());
    vz::ui::EngineOperations operations(window, engine);
    ui.setOperations(&operations);
    vz::ui::connectHandlers(window, commands, operations);

    std::vector<std::string> parameters;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) parameters.push_back(arguments[i].toStdString());

    commands.startUp(parameters, vz::buildStamp());
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    QApplication::exec();
    // An unattended run closes the window from inside itself and ends after that.
    operations.waitUntilIdle();
    commands.clearLists();

    return commands.exitStatus();
}
