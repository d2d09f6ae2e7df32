#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line_request.h"
#include "app/installer.h"
#include "app/startup.h"
#include "db/odbc_connection.h"
#include "platform/platform_os.h"
#include "support/engine_thread.h"
#include "support/file_utils.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/command_line_output.h"
#include "ui/main_window.h"
#include "ui/toolkit_messages.h"
#include "ui/marshalling_ui.h"

namespace vz {
const char* buildStamp();  // generated at build time: "DATECOMPILE:" + yyyymmddhhmm
}

namespace {

// Whether the window can be shown: always on Windows; elsewhere a display server must be named,
// unless a Qt platform was chosen outright.
#if defined(_WIN32) || defined(__APPLE__)
bool displayPresent() { return true; }
#else
bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool displayPresent() {
    return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY") || environmentSet("QT_QPA_PLATFORM");
}
#endif

// The executable's path, known without a display.
std::filesystem::path executablePath(int& argc, char** argv) {
    const QCoreApplication core(argc, argv);
    return vz::pathFromUtf8(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString());
}

}  // namespace

int main(int argc, char* argv[]) {
    // The switches are plain ASCII: the first parameter is told apart before Qt starts.
    const std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + argc);
    const vz::StartRequest request = vz::startRequestOf(given);
    const vz::RunMode mode = vz::startParametersOf(given).mode;
    const bool unattended = request == vz::StartRequest::run && vz::CurrentRunMode(mode).startsItself();
    if (!displayPresent()) {
        if (!vz::servedWithoutDisplay(request, mode)) {
            std::cerr << vz::noDisplayText() << std::endl;
            return vz::endStartEarly(executablePath(argc, argv), given, vz::CurrentRunMode(mode).reportName(),
                                     "configuration", vz::noDisplayText());
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#if !defined(_WIN32) && !defined(__APPLE__)
    // A run that nobody watches needs no display: a stale DISPLAY must not abort it.
    if (unattended) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Qt's own warnings of an unattended run go to the log's trace, not to the scheduler's mail.
    std::optional<vz::ui::ToolkitMessagesToLog> toolkitMessages;
    if (unattended) toolkitMessages.emplace();
    switch (request) {
        case vz::StartRequest::usage: vz::ui::showCommandLineText(argc, argv, vz::usageText(), false); return 0;
        case vz::StartRequest::version:
            vz::ui::showCommandLineText(argc, argv, vz::versionText(vz::buildStamp()), false);
            return 0;
        case vz::StartRequest::unknownSwitch: {
            const std::string reason = "Neznámý parametr příkazového řádku: " + given[0];
            vz::ui::showCommandLineText(argc, argv, reason + "\n\n" + vz::usageText(), true);
            return vz::endStartEarly(executablePath(argc, argv), given, "", "usage", reason);
        }
        case vz::StartRequest::surplusArgument: {
            const std::string reason = vz::surplusArgumentText(given);
            vz::ui::showCommandLineText(argc, argv, reason + "\n\n" + vz::usageText(), true);
            return vz::endStartEarly(executablePath(argc, argv), given, vz::CurrentRunMode(mode).reportName(), "usage",
                                     reason);
        }
        case vz::StartRequest::run: break;
    }

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // As Qt 6 always does: the window scales with the screen's scaling, 150 % as 1.5.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8("Instalace databáze"));

    auto os = vz::createPlatformOs();
    const std::filesystem::path executable = vz::pathFromUtf8(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString());
    // The configuration is read once, here; the parts get the value.
    const vz::Settings settings = vz::readSettings(vz::settingsFileBeside(executable));
    vz::db::OdbcConnectionFactory connections([&settings] { return vz::odbcOptionsOf(settings); });
    vz::ui::MainWindow window;
    // Core reaches the window from the engine thread too; every call goes to the window's thread.
    vz::ui::MarshallingUi ui(window);
    vz::Installer installer(executable, settings, ui, *os, connections);
    vz::WindowCommands& commands = installer;
    vz::EngineThread engine(commands.callQueue());
    vz::ui::EngineOperations operations(window, engine);
    ui.setOperations(&operations);
    vz::ui::connectHandlers(window, commands, operations);

    std::vector<std::string> parameters;
    const QStringList arguments = QCoreApplication::arguments();
    for (QStringList::size_type i = 1; i < arguments.size(); ++i) parameters.push_back(arguments[i].toStdString());

    commands.startUp(parameters, vz::buildStamp());
    if (toolkitMessages) toolkitMessages->forwardTo([&commands](const std::string& text) { commands.logToolkitMessage(text); });
    const vz::ui::ToolkitMessagesToLog::ForwardingScope forwarding(toolkitMessages ? &*toolkitMessages : nullptr);
    if (commands.startRefused()) {
        // Nothing was attempted: no window, the report written and the log folded at once.
        commands.foldLog();
        return commands.exitStatus();
    }
    // Placed once before it shows and again when its frame is known.
    window.fitToScreen();
    // An unattended run closes the window from inside itself (on the engine thread's request)
    // and the program ends after that: the loop is left at once, whatever other window is
    // still open (the debug window), and not entered at all when the end came before it.
    QObject::connect(&window, &vz::ui::MainWindow::programEnded, &app, &QCoreApplication::quit);
    window.show();
    window.fitToScreen();
    if (!window.endedByProgram()) QApplication::exec();
    operations.waitUntilIdle();
    commands.clearLists();

    return commands.exitStatus();
}
