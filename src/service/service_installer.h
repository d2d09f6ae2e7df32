#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/held_file.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class Operator;
class Os;
class SqlHelpers;
class Credentials;
class DatabaseList;
struct DBZemo;

// The application's Windows service of a customer database: its installer program is carried
// in the database's module table, written beside the executable and, when it carries a trusted
// signature of the expected publisher (`VYDAVATELSLUZBY`), run elevated, hidden and waited for,
// with the command line that installs or removes the service.
class ServiceInstaller {
public:
    // Flags of `ExecuteFile`.
    static constexpr int kHidden = 1;
    static constexpr int kWait = 2;
    static constexpr int kElevated = 4;   // "runas" when user account control is on

    ServiceInstaller(RunState& state, Log& log, const Settings& settings, Ui& ui, Operator& person, Os& os,
                     SqlHelpers& sql,
                     Credentials& credentials, DatabaseList& databases)
        : state_(state), log_(log), settings_(settings), ui_(ui), person_(person), os_(os), sql_(sql),
          credentials_(credentials),
          databases_(databases) {}
    ServiceInstaller(const ServiceInstaller&) = delete;
    ServiceInstaller& operator=(const ServiceInstaller&) = delete;

    // Installs the service of the target when its record asks for one.
    void InstalujSluzbu();
    // Removes the service of the target when one reports in.
    void OdinstalaceSluzby();
    // Connects the customer connection to the target and warns when the database carries
    // no usable service; false when the database cannot be connected.
    bool Instal_ZemoSluzbaInstal();
    // `B_InstalSluzby`: removes the service of the current database when one reports in,
    // otherwise installs it.
    void installOrRemoveService();
    // After the reinstallation of the target: interactively, the service is installed when
    // the record asks for one and none reports in yet.
    void afterReinstallation();
    // Whether a run over `databases` installs a service on this computer after one of them;
    // its installer may then ask for elevated rights, which the operator consents to first.
    bool installsDuringRun(const std::vector<std::string>& databases);
    // Whether a service can be installed from this computer: its installer is a Windows program.
    bool installableHere();
    // Whether `host`, as the service reported it, is this computer.
    bool runsHere(const std::string& host);

    // Starts a program through the shell; -1 when it could not be started, 0 when it was not
    // waited for, else its exit code; `startError` gets the system's reason when it could not
    // be started. (The shell gets no owner window: core knows no windows.)
    int ExecuteFile(const std::string& file, const std::string& parameters, int flags,
                    std::string* startError = nullptr);
    // Whether user account control is switched on.
    bool IsUACActive();

    // Where the installer program is written: beside the executable.
    std::filesystem::path installerFile() const;

private:
    enum class Action { Install, Remove };
    bool installedAfterReinstallation(const DBZemo& rec) const;
    // Installs or removes the service of the target, whose record is `rec`.
    void change(Action action, const DBZemo& rec);
    void run(Action action, const std::string& parameters);
    bool writeInstaller();
    // Whether the written installer, `held` since before the check, may run elevated; otherwise
    // it is let go and removed, and the operator told.
    bool installerTrusted(std::optional<HeldFile>& held);
    void tell(const std::string& text);

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    Operator& person_;
    Os& os_;
    SqlHelpers& sql_;
    Credentials& credentials_;
    DatabaseList& databases_;
};

// The installer's command lines. A value with a blank (or a quote) is quoted so that it
// arrives as one parameter; the service folder is `CestaSluzba` without its last backslash
// and what follows it.
std::string serviceInstallParameters(const std::string& database, const std::string& server, const std::string& login,
                                     const std::string& password, const std::string& serviceFolder);
std::string serviceRemoveParameters(const std::string& database);

// Whether a service program of this compile stamp may be installed (newer than 21.11.2017).
bool serviceVersionUsable(const std::string& datumCompilace);

}  // namespace vz
