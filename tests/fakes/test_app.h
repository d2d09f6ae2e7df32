#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/installer.h"
#include "fakes/installer_access.h"
#include "fakes/fake_os.h"
#include "fakes/fake_server.h"
#include "fakes/scripted_ui.h"
#include "fakes/temp_dir.h"

namespace vz::test {

// The build stamp that start-up is given in the tests (the program gets its own at build time).
inline constexpr const char* kBuildStamp = "DATECOMPILE:202405091001";

// The whole core over fakes: an executable path in a fresh folder (where the log and
// vurazavur.ini go, read into `settings`), a FakeServer, a ScriptedUi and a FakeOs. The three connections are
// connected to the fake server ("master", "ZDATA_INSTALC", "FIRMA") unless told otherwise.
class TestApp {
public:
    // The program's folder is named ending with `folderNameEnd` (UTF-8) when one is given.
    explicit TestApp(bool connect = true, const std::string& folderNameEnd = {});
    ~TestApp();

    // Writes the configuration file and reads it into `settings`, as the program's start does.
    void writeIni(const std::string& content);
    std::string logText() const;                       // the current log
    std::vector<std::string> logLines() const;         // its lines without the time stamps
    bool logHas(const std::string& fragment) const;
    int logCopies(const std::string& fragment) const;  // how often the log holds it
    // What the window's controls call, as the window calls it.
    WindowCommands& commands() { return *program; }
    // The operator in the choice page's list, as the window reports it: `index` made the current
    // database, or marked (unmarked) for the run.
    void chooseCurrentDatabase(int index);
    void markDatabase(int index, bool marked = true);

    TempDir dir;
    KeepCurrentFolder keep;
    FakeServer server;
    FakeOs os;
    // The program's settings: read from `vurazavur.ini` of `dir`; a test may set an option here.
    Settings settings;
    std::unique_ptr<db::ConnectionFactory> factory;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<Installer> program;
    InstallerParts* app = nullptr;   // the parts of `program`
};

}  // namespace vz::test
