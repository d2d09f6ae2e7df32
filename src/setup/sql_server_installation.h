#pragma once
#include <functional>
#include <optional>
#include <string>

#include "support/start_page.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class Operator;
class Os;
class KwLib;
class Environment;

// The installations of the start page: SQL Server 2017 Express with the instance veltar,
// Management Studio 2017 and the application's client, from the packages beside the executable,
// with the Windows prerequisites of SQL Server installed first where missing. They run on the
// engine thread; the window shows the moving bar meanwhile.
class SqlServerInstallation {
public:
    SqlServerInstallation(RunState& state, Log& log, const Settings& settings, Ui& ui, StartPage& startPage,
                          Operator& person, Os& os, KwLib& kwlib, Environment& environment)
        : state_(state), log_(log), settings_(settings), ui_(ui), startPage_(startPage), person_(person), os_(os),
          kwlib_(kwlib),
          environment_(environment) {}

    // The login of a new instance: its administrator, and the password of the setup's
    // configuration (empty when the file has none: the next login asks for it).
    struct InstanceLogin {
        std::string user;
        std::string password;
    };

    // SQL Server 2017 Express and its prerequisites, then the new instance as the server to log
    // in to; its login when it was installed (the caller takes it and shows the start page
    // again), nothing when it was not. The caller keeps the start page's buttons meanwhile.
    std::optional<InstanceLogin> Instal2008();
    void installManagementStudio();
    void installClient();
    // Whether the kit's setup program is beside the executable.
    bool kitPresent(Kit kit) const;

    // Each makes sure one prerequisite is present, installing it when needed; false: the
    // installation must stop (the operator has been told why).
    bool checkMSIVersion();
    bool installNetFrameWork();
    bool installPowerShell();

private:
    // Runs a setup program behind its moving bar; true when it ended with success.
    bool runSetup(const std::string& folder, const std::string& program, const std::string& arguments, Kit kit,
                  const std::string& caption);
    // Starts a package in its own folder and waits for it; its exit code, or nothing when it
    // could not be started (the operator has been told).
    std::optional<int> runPackage(const std::string& file, bool viaWusa);
    // Tells the operator when a package failed or needs a restart; false when it failed.
    bool packageSucceeded(const std::string& file, int exitCode, bool viaWusa);
    InstanceLogin takeNewInstance(const std::string& setupFolder);
    std::string packagePath(const std::string& folder, const std::string& file) const;

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    StartPage& startPage_;
    Operator& person_;
    Os& os_;
    KwLib& kwlib_;
    Environment& environment_;
};

// The administrator password of the instance from the setup's configuration file (`SAPWD` of
// section OPTIONS, its quotes removed); empty when the file has none.
std::string setupAdministratorPassword(const std::string& configurationFile);

}  // namespace vz
