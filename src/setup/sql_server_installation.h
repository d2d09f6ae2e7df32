#pragma once
#include <functional>
#include <optional>
#include <string>

#include "support/start_page.h"

namespace vz {

struct RunState;
class Log;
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
    SqlServerInstallation(RunState& state, Log& log, Ui& ui, StartPage& startPage, Operator& person, Os& os,
                          KwLib& kwlib, Environment& environment)
        : state_(state), log_(log), ui_(ui), startPage_(startPage), person_(person), os_(os), kwlib_(kwlib),
          environment_(environment) {}

    // Set by the composition root: the start page's buttons enabled or disabled together
    // (`EnableAllButtons`, `DisableAllButtons`), and the login taken as the connection data
    // (`setJmeno`, then `setPassword`, which rebuilds the master connection text).
    void setStartButtons(std::function<void(bool enabled)> enable) { startButtons_ = std::move(enable); }
    void setLogin(std::function<void(const std::string& user, const std::string& password)> take) {
        takeLogin_ = std::move(take);
    }

    // SQL Server 2017 Express and its prerequisites, then the new instance as the server to log
    // in to; true when it was installed (the start page is then shown again by the caller).
    bool Instal2008();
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
    void takeNewInstance(const std::string& setupFolder);
    std::string packagePath(const std::string& folder, const std::string& file) const;
    void enableStartButtons(bool enabled);

    RunState& state_;
    Log& log_;
    Ui& ui_;
    StartPage& startPage_;
    Operator& person_;
    Os& os_;
    KwLib& kwlib_;
    Environment& environment_;
    std::function<void(bool)> startButtons_;
    std::function<void(const std::string&, const std::string&)> takeLogin_;
};

// The administrator password of the instance from the setup's configuration file (`SAPWD` of
// section OPTIONS, its quotes removed); empty when the file has none.
std::string setupAdministratorPassword(const std::string& configurationFile);

}  // namespace vz
