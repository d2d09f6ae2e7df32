#pragma once
#include <filesystem>
#include <memory>

#include "app/installer.h"
#include "fakes/fake_os.h"
#include "fakes/installer_access.h"
#include "fakes/scripted_ui.h"
#include "fakes/sql_model.h"
#include "fakes/temp_dir.h"

namespace vz::test {

// The whole core over the SQL Server model: the program's folder in a fresh temporary folder,
// a ScriptedUi, a FakeOs, and the connections to "master", the install database and the
// customer database opened on the model (the databases must exist in it first).
class ModelApp {
public:
    ModelApp(SqlModel& model, const std::string& installDatabase, const std::string& customerDatabase);
    ~ModelApp();

    TempDir dir;
    KeepCurrentFolder keep;
    FakeOs os;
    Settings settings;   // the program's settings; a test may set an option here
    std::unique_ptr<db::ConnectionFactory> factory;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<Installer> program;
    InstallerParts* app = nullptr;
};

}  // namespace vz::test
