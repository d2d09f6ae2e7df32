#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "app/installer.h"
#include "db/odbc_connection.h"
#include "platform/platform_os.h"
#include "ui/handlers.h"
#include "ui/main_window.h"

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
    vz::Installer installer(executable, window, *os, connections);
    installer.calls.bindToCurrentThread();
    vz::ui::connectHandlers(window, installer);

    std::vector<std::string> parameters;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) parameters.push_back(arguments[i].toStdString());

    installer.startup.Loaded();
    installer.startup.FormCreate(parameters, vz::buildStamp());
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    QApplication::exec();
    installer.startup.FormDestroy();

    return vz::programExitStatus(installer.state);
}
